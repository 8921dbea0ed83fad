// The one IndexedDB database of the page: schema, opening, and small promise helpers.
import produit from '../../produit.json';
import { MODULES } from './catalogue';

export const NOM_BASE = 'vestra_' + produit.identifiantPaquet.replace(/[^A-Za-z0-9]/g, '_');
export const VERSION_BASE = 1;

export interface DefinitionMagasin {
  nom: string;
  cle: string;
  index: string[];
}

/** Every store with its primary key and indexes; module tables come from the catalogue. */
export function schema(): DefinitionMagasin[] {
  const fixes: DefinitionMagasin[] = [
    { nom: 'comptes', cle: 'id', index: ['identifiant', 'role', 'actif'] },
    { nom: 'parametres', cle: 'cle', index: [] },
    { nom: 'journal', cle: 'id', index: ['horodatage', 'action', 'cible'] },
    { nom: 'meta', cle: 'cle', index: [] },
    { nom: 'formation', cle: 'id', index: ['apprenant_id', 'module_id', 'etat'] },
  ];
  const modules = MODULES.map((m) => {
    const cles: string[] = [];
    for (const c of ['id', 'cree_le', 'est_exemple', 'est_formation', ...m.colonnes.slice(0, 4)]) {
      if (c && !cles.includes(c)) cles.push(c);
    }
    return { nom: m.table, cle: cles[0], index: cles.slice(1) };
  });
  return [...fixes, ...modules];
}

let ouverture: Promise<IDBDatabase> | null = null;

/** Opens the database once for the life of the page. */
export function ouvrirBase(): Promise<IDBDatabase> {
  if (!ouverture) {
    ouverture = new Promise<IDBDatabase>((ok, ko) => {
      const demande = indexedDB.open(NOM_BASE, VERSION_BASE);
      demande.onupgradeneeded = () => {
        const db = demande.result;
        for (const m of schema()) {
          if (db.objectStoreNames.contains(m.nom)) continue;
          const magasin = db.createObjectStore(m.nom, { keyPath: m.cle });
          for (const i of m.index) magasin.createIndex(i, i);
        }
      };
      demande.onsuccess = () => {
        const db = demande.result;
        // Another tab asking for a newer schema: let it proceed.
        db.onversionchange = () => db.close();
        ok(db);
      };
      demande.onerror = () => ko(demande.error ?? new Error('Ouverture de la base impossible'));
      demande.onblocked = () => ko(new Error('Ouverture de la base bloquée par un autre onglet'));
    });
    ouverture.catch(() => {
      ouverture = null;
    });
  }
  return ouverture;
}

/** Closes the shared connection (tests, restore). The next call reopens it. */
export async function fermerBase(): Promise<void> {
  const o = ouverture;
  ouverture = null;
  if (o) (await o.catch(() => null))?.close();
}

export function requete<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise<T>((ok, ko) => {
    r.onsuccess = () => ok(r.result);
    r.onerror = () => ko(r.error ?? new Error('Erreur de la base'));
  });
}

type EcouteurEcritures = (magasins: readonly string[]) => void;
const ecouteursEcritures = new Set<EcouteurEcritures>();

/**
 * Hears of every committed read-write transaction, with the stores it covered, whatever
 * screen or feature made it: lists, counts and the team cycle follow the data from here
 * rather than from each caller. Answers the function that stops listening.
 */
export function ecouterEcritures(ecouteur: EcouteurEcritures): () => void {
  ecouteursEcritures.add(ecouteur);
  return () => ecouteursEcritures.delete(ecouteur);
}

function signalerEcriture(magasins: readonly string[]): void {
  for (const e of [...ecouteursEcritures]) {
    try {
      e(magasins);
    } catch {
      /* a listener's fault never undoes or hides a committed write */
    }
  }
}

/**
 * Runs `corps` in one transaction and resolves once it has committed. Any error in
 * `corps` aborts the whole transaction, so nothing of it is written. Business writes
 * ask for strict durability: power cuts are common where this runs.
 * `corps` must only await IndexedDB requests, never other promises.
 */
export async function transaction<T>(
  magasins: string[],
  mode: IDBTransactionMode,
  corps: (tx: IDBTransaction) => Promise<T>,
): Promise<T> {
  const db = await ouvrirBase();
  return new Promise<T>((ok, ko) => {
    const tx =
      mode === 'readwrite' ? db.transaction(magasins, mode, { durability: 'strict' }) : db.transaction(magasins, mode);
    // Settle only once both the body and the transaction are done: a body that fails
    // after an early commit (it awaited something else) must still report its error.
    let resultat: T;
    let echec: unknown;
    let corpsFini = false;
    let engage = false;
    const conclure = () => {
      if (corpsFini && engage) ok(resultat);
    };
    tx.oncomplete = () => {
      engage = true;
      if (mode === 'readwrite') signalerEcriture(magasins);
      conclure();
    };
    tx.onabort = () => ko(echec ?? tx.error ?? new Error('Transaction annulée'));
    corps(tx).then(
      (r) => {
        resultat = r;
        corpsFini = true;
        conclure();
      },
      (e) => {
        echec = e;
        try {
          tx.abort();
        } catch {
          /* already finished */
        }
        ko(e);
      },
    );
  });
}

/** Reads a whole store. */
export function lireTout<T = unknown>(magasin: string): Promise<T[]> {
  return transaction([magasin], 'readonly', (tx) => requete(tx.objectStore(magasin).getAll() as IDBRequest<T[]>));
}

export function lireCle<T = unknown>(magasin: string, cle: IDBValidKey): Promise<T | undefined> {
  return transaction([magasin], 'readonly', (tx) =>
    requete(tx.objectStore(magasin).get(cle) as IDBRequest<T | undefined>),
  );
}

export function ecrireObjet(magasin: string, objet: unknown): Promise<void> {
  return transaction([magasin], 'readwrite', async (tx) => {
    await requete(tx.objectStore(magasin).put(objet));
  });
}

/**
 * A whole store in primary-key order, read in batches inside the caller's transaction:
 * the same snapshot as one read, but the page keeps drawing while the rows arrive.
 */
export function lireParLotsDans<T>(tx: IDBTransaction, nom: string, lot = 1000): Promise<T[]> {
  const magasin = tx.objectStore(nom);
  const cle = String(magasin.keyPath);
  const toutes: T[] = [];
  return new Promise<T[]>((ok, ko) => {
    const suite = (apres: IDBValidKey | null) => {
      const q = magasin.getAll(apres === null ? null : IDBKeyRange.lowerBound(apres, true), lot) as IDBRequest<T[]>;
      q.onsuccess = () => {
        const r = q.result;
        for (const f of r) toutes.push(f);
        if (r.length === lot) suite((r[r.length - 1] as Record<string, unknown>)[cle] as IDBValidKey);
        else ok(toutes);
      };
      q.onerror = () => ko(q.error ?? new Error('Erreur de la base'));
    };
    suite(null);
  });
}
