// Append-only audit journal whose entries are chained by SHA-256.
// The digest is computed synchronously: inside a store transaction, awaiting a
// WebCrypto promise would let the transaction commit before the entry is added.
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, utf8ToBytes } from '@noble/hashes/utils.js';
import { nouvelUuid } from '../commun/aleatoire';
import { lireLocalJson, ecrireLocalJson } from '../commun/stockage';
import { ecouterEcritures, requete, transaction } from './base';

export interface EntreeJournal {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
}

export interface ResultatVerification {
  intact: boolean;
  total: number;
  anomalieIndex?: number;
  /** Entries the head kept outside the store counts and the store no longer holds (deleted tail). */
  manquantes?: number;
}

export const HASH_INITIAL = '0'.repeat(64);

export function hashChaine(e: Omit<EntreeJournal, 'id' | 'hash_courant'>): string {
  const contenu = [e.hash_precedent, e.horodatage, e.utilisateur, e.action, e.cible, e.details].join('|');
  return bytesToHex(sha256(utf8ToBytes(contenu)));
}

/** A timestamp strictly after `precedent`, so reading order stays the order of appending
 * even when two entries fall in the same millisecond or the clock goes back. */
export function horodatageSuivant(precedent: string | undefined, maintenant: Date = new Date()): string {
  if (!precedent) return maintenant.toISOString();
  const apres = Date.parse(precedent) + 1;
  return new Date(Math.max(maintenant.getTime(), Number.isFinite(apres) ? apres : 0)).toISOString();
}

function derniereEntree(tx: IDBTransaction): Promise<EntreeJournal | undefined> {
  const index = tx.objectStore('journal').index('horodatage');
  return new Promise((ok, ko) => {
    const r = index.openCursor(null, 'prev');
    r.onsuccess = () => ok((r.result?.value as EntreeJournal | undefined) ?? undefined);
    r.onerror = () => ko(r.error);
  });
}

/**
 * Appends one entry inside a transaction that includes the `journal` store. A caller
 * that appends several entries in one transaction may pass the entry it appended last
 * (nothing else can append meanwhile), which saves reading it back.
 */
export async function ajouterJournalDans(
  tx: IDBTransaction,
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
  derniere?: EntreeJournal,
): Promise<EntreeJournal> {
  const precedente = derniere ?? (await derniereEntree(tx));
  const base = {
    horodatage: horodatageSuivant(precedente?.horodatage),
    utilisateur: String(utilisateur),
    action: String(action),
    cible: String(cible),
    details: String(details),
    hash_precedent: precedente?.hash_courant ?? HASH_INITIAL,
  };
  const entree: EntreeJournal = { id: nouvelUuid(), ...base, hash_courant: hashChaine(base) };
  await requete(tx.objectStore('journal').add(entree));
  return entree;
}

export function ajouterJournal(
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
): Promise<EntreeJournal> {
  return transaction(['journal'], 'readwrite', (tx) => ajouterJournalDans(tx, utilisateur, action, cible, details));
}

/** All entries, oldest first (timestamp, then id). */
export function lireJournal(): Promise<EntreeJournal[]> {
  return transaction(['journal'], 'readonly', (tx) =>
    requete(tx.objectStore('journal').index('horodatage').getAll() as IDBRequest<EntreeJournal[]>),
  );
}

export function verifierEntrees(entrees: EntreeJournal[]): ResultatVerification {
  let attendu = HASH_INITIAL;
  for (let i = 0; i < entrees.length; i++) {
    const e = entrees[i];
    if (e.hash_precedent !== attendu || hashChaine(e) !== e.hash_courant) {
      return { intact: false, total: entrees.length, anomalieIndex: i };
    }
    attendu = e.hash_courant;
  }
  return { intact: true, total: entrees.length };
}

/**
 * The chain, then the head kept outside the store: a store behind its head lost entries
 * at the end (a deleted tail leaves a chain that still verifies), and a store whose entry
 * at the head's place has another digest was rewritten from there.
 */
export function comparerTete(entrees: EntreeJournal[], tete: TeteJournal | null): ResultatVerification {
  const r = verifierEntrees(entrees);
  if (!r.intact || !tete || tete.total === 0) return r;
  if (entrees.length < tete.total) {
    return {
      intact: false,
      total: entrees.length,
      anomalieIndex: entrees.length,
      manquantes: tete.total - entrees.length,
    };
  }
  if (entrees[tete.total - 1].hash_courant !== tete.dernier) {
    return { intact: false, total: entrees.length, anomalieIndex: tete.total - 1 };
  }
  return r;
}

export async function verifierJournal(): Promise<ResultatVerification> {
  const entrees = await lireJournal();
  return comparerTete(entrees, await lireTeteSure());
}

// ------------------------------------------------------------- the head outside the store

/** How many entries the journal held and the last one's digest, kept outside IndexedDB. */
export interface TeteJournal {
  total: number;
  dernier: string;
}

/** Where the head lives: the host's state folder on the desktop, local storage otherwise. */
export interface GardeTete {
  lire(): Promise<TeteJournal | null>;
  ecrire(tete: TeteJournal): Promise<void>;
}

export const CLE_TETE_JOURNAL = 'vestra-tete-journal-v1';

export function estTete(v: unknown): v is TeteJournal {
  if (!v || typeof v !== 'object') return false;
  const t = v as Record<string, unknown>;
  return typeof t.total === 'number' && Number.isSafeInteger(t.total) && t.total >= 0 && typeof t.dernier === 'string';
}

export const gardeLocale: GardeTete = {
  lire: async () => {
    const v = lireLocalJson<unknown>(CLE_TETE_JOURNAL);
    return estTete(v) ? v : null;
  },
  ecrire: async (t) => {
    ecrireLocalJson(CLE_TETE_JOURNAL, t);
  },
};

let garde: GardeTete | null = null;

async function lireTeteSure(): Promise<TeteJournal | null> {
  if (!garde) return null;
  try {
    return await garde.lire();
  } catch {
    return null;
  }
}

/** The count and the entry `recul` places before the last, in one read. */
function compterEtRemonter(recul: number): Promise<{ total: number; entree?: EntreeJournal }> {
  return transaction(['journal'], 'readonly', async (tx) => {
    const magasin = tx.objectStore('journal');
    const total = await requete(magasin.count());
    if (total === 0 || recul >= total) return { total };
    const entree = await new Promise<EntreeJournal | undefined>((ok, ko) => {
      const r = magasin.index('horodatage').openCursor(null, 'prev');
      let avance = false;
      r.onsuccess = () => {
        const c = r.result;
        if (!c) return ok(undefined);
        if (recul > 0 && !avance) {
          avance = true;
          c.advance(recul);
          return;
        }
        ok(c.value as EntreeJournal);
      };
      r.onerror = () => ko(r.error);
    });
    return { total, entree };
  });
}

/**
 * Moves the head forward to the store's end. Only forward, and only when the store still
 * holds the head's entry in its place: a store that lost its tail keeps the evidence until
 * a verification shows it.
 */
export async function avancerTete(g: GardeTete): Promise<void> {
  const tete = await g.lire();
  const { total } = await compterEtRemonter(Number.MAX_SAFE_INTEGER);
  if (total === 0) return;
  if (tete && tete.total > 0) {
    if (total <= tete.total) return;
    const { entree } = await compterEtRemonter(total - tete.total);
    if (entree?.hash_courant !== tete.dernier) return;
  }
  const { entree: derniere, total: n } = await compterEtRemonter(0);
  if (derniere && n >= total) await g.ecrire({ total: n, dernier: derniere.hash_courant });
}

/**
 * Keeps the head in `g` after every committed write that covered the journal, one update
 * at a time. Answers the function that stops it.
 */
export function suivreTeteJournal(g: GardeTete): () => void {
  garde = g;
  let file: Promise<void> = Promise.resolve();
  const suivant = () => {
    file = file.then(
      () => avancerTete(g).catch(() => undefined),
      () => undefined,
    );
  };
  const arreter = ecouterEcritures((magasins) => {
    if (magasins.includes('journal')) suivant();
  });
  suivant();
  return () => {
    arreter();
    if (garde === g) garde = null;
  };
}

/** The n newest entries, newest first. */
export function lireJournalRecent(n: number): Promise<EntreeJournal[]> {
  return transaction(
    ['journal'],
    'readonly',
    (tx) =>
      new Promise<EntreeJournal[]>((ok, ko) => {
        const entrees: EntreeJournal[] = [];
        if (n <= 0) {
          ok(entrees);
          return;
        }
        const r = tx.objectStore('journal').index('horodatage').openCursor(null, 'prev');
        r.onsuccess = () => {
          const c = r.result;
          if (!c) {
            ok(entrees);
            return;
          }
          entrees.push(c.value as EntreeJournal);
          if (entrees.length >= n) ok(entrees);
          else c.continue();
        };
        r.onerror = () => ko(r.error);
      }),
  );
}
