// Saves and deletions of module records. Each one commits the record, the deletion
// markers and its journal entry in one transaction, or nothing at all.
import { nouvelUuid } from '../commun/aleatoire';
import { dateDuJour, maintenantIso } from '../commun/temps';
import { MODULES, evaluerCalcules, moduleParTable } from './catalogue';
import { requete, transaction, lireTout } from './base';
import { ajouterJournal, ajouterJournalDans, type EntreeJournal } from './journal';
import type { Fiche, Module, Valeurs } from './types';

export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
}

export const CLE_TOMBSTONES = 'tombstones_sync';
export const MAX_TOMBSTONES = 2000;

function tableModule(table: string): string {
  if (!moduleParTable(table)) throw new Error(`Table inconnue : ${table}`);
  return table;
}

const texteNonVide = (v: unknown): string | null =>
  v === undefined || v === null || String(v) === '' ? null : String(v);

async function lireTombstonesDans(tx: IDBTransaction): Promise<Tombstone[]> {
  const ligne = await requete(
    tx.objectStore('meta').get(CLE_TOMBSTONES) as IDBRequest<{ valeur?: unknown } | undefined>,
  );
  return Array.isArray(ligne?.valeur) ? (ligne.valeur as Tombstone[]) : [];
}

function ecrireTombstonesDans(tx: IDBTransaction, liste: Tombstone[]): Promise<IDBValidKey> {
  return requete(tx.objectStore('meta').put({ cle: CLE_TOMBSTONES, valeur: liste.slice(-MAX_TOMBSTONES) }));
}

/** What one read-write transaction of saves shares: the tombstone list is read at most
 * once and written back once, however many records the transaction holds. */
interface EcritureFiches {
  tx: IDBTransaction;
  table: string;
  utilisateur: string;
  formation: boolean;
  tombstones: Tombstone[] | null;
  tombstonesModifiees: boolean;
  /** The journal entry this transaction appended last. */
  derniereEntree?: EntreeJournal;
}

interface FicheAEcrire {
  fiche: Valeurs;
  id: string;
  opUuid: string;
  /** The id was drawn here: no stored record, no deletion marker can carry it. */
  idNeuf: boolean;
}

function aEcrire(fiche: Valeurs): FicheAEcrire {
  const donne = texteNonVide(fiche.id);
  return {
    fiche,
    id: donne ?? nouvelUuid(),
    opUuid: texteNonVide(fiche.op_uuid) ?? nouvelUuid(),
    idNeuf: donne === null,
  };
}

/** One record's save inside the shared transaction: stamp, write, unmark, journal. */
async function ecrireFicheDans(e: EcritureFiches, a: FicheAEcrire): Promise<Fiche> {
  const { tx, table, formation } = e;
  const { fiche, id, opUuid } = a;
  const magasin = tx.objectStore(table);
  const stockee = a.idNeuf ? undefined : await requete(magasin.get(id) as IDBRequest<Fiche | undefined>);
  if (stockee && stockee.op_uuid === opUuid) return stockee;
  const maintenant = maintenantIso();
  const versionStockee = Number(stockee?.version_enregistrement);
  const nouvelle: Fiche = {
    ...(stockee ?? {}),
    ...fiche,
    id,
    op_uuid: opUuid,
    version_enregistrement: stockee && Number.isFinite(versionStockee) && versionStockee > 0 ? versionStockee + 1 : 1,
    cree_le: stockee?.cree_le ?? maintenant,
    modifie_le: maintenant,
    est_formation: formation,
  };
  // Not awaited: requests run in order, and a failed write aborts the whole transaction.
  // Each wait is a round trip to the engine, which bounds how fast an import runs.
  magasin.put(nouvelle);
  if (!formation) {
    if (!a.idNeuf) {
      e.tombstones ??= await lireTombstonesDans(tx);
      const restants = e.tombstones.filter((t) => !(t.table === table && t.id === id));
      if (restants.length !== e.tombstones.length) {
        e.tombstones = restants;
        e.tombstonesModifiees = true;
      }
    }
    e.derniereEntree = await ajouterJournalDans(
      tx,
      e.utilisateur,
      stockee ? 'MODIFICATION' : 'CREATION',
      `${table}:${id}`,
      `version=${nouvelle.version_enregistrement}`,
      e.derniereEntree,
    );
  }
  return nouvelle;
}

/** Saves records in one read-write transaction: all of them with their journal entries, or none. */
/**
 * Something to write with a save or a deletion, in the same transaction (it may use
 * the `meta` store): both happen, or neither.
 */
export type EcritureJointe = (tx: IDBTransaction) => Promise<unknown>;

function ecrireFiches(
  table: string,
  liste: FicheAEcrire[],
  utilisateur: string,
  formation: boolean,
  aussi?: EcritureJointe,
): Promise<Fiche[]> {
  return transaction([table, 'journal', 'meta'], 'readwrite', async (tx) => {
    const e: EcritureFiches = { tx, table, utilisateur, formation, tombstones: null, tombstonesModifiees: false };
    const enregistrees: Fiche[] = [];
    for (const a of liste) enregistrees.push(await ecrireFicheDans(e, a));
    if (e.tombstonesModifiees && e.tombstones) await ecrireTombstonesDans(tx, e.tombstones);
    if (aussi) await aussi(tx);
    return enregistrees;
  });
}

/** Saves a record (creation or merge over the stored one). A replay of the same
 * `op_uuid` returns the stored record untouched. */
export async function enregistrerFiche(
  table: string,
  fiche: Valeurs,
  utilisateur: string,
  formation = false,
  aussi?: EcritureJointe,
): Promise<Fiche> {
  tableModule(table);
  const [enregistree] = await ecrireFiches(table, [aEcrire(fiche)], utilisateur, formation, aussi);
  return enregistree;
}

/**
 * Saves several records as `enregistrerFiche` would, each with its own journal entry,
 * but in one transaction: one flush to disk instead of one per record, and a failure
 * leaves none of them written. Answers the records as stored, in the order given.
 */
export async function enregistrerFiches(
  table: string,
  liste: readonly Valeurs[],
  utilisateur: string,
  formation = false,
): Promise<Fiche[]> {
  tableModule(table);
  if (liste.length === 0) return [];
  return ecrireFiches(table, liste.map(aEcrire), utilisateur, formation);
}

/** Deletes records and leaves a deletion marker for each id given. */
export async function supprimerFiches(
  table: string,
  ids: string[],
  utilisateur: string,
  aussi?: EcritureJointe,
): Promise<number> {
  tableModule(table);
  if (ids.length === 0) return 0;
  const maintenant = maintenantIso();
  return transaction([table, 'journal', 'meta'], 'readwrite', async (tx) => {
    const magasin = tx.objectStore(table);
    for (const id of ids) magasin.delete(id);
    const parCle = new Map<string, Tombstone>();
    for (const t of await lireTombstonesDans(tx)) parCle.set(`${t.table}|${t.id}`, t);
    for (const id of ids) {
      parCle.set(`${table}|${id}`, { table, id, deleted_at: maintenant, deleted_by: utilisateur });
    }
    await ecrireTombstonesDans(tx, [...parCle.values()]);
    await ajouterJournalDans(tx, utilisateur, 'SUPPRESSION_GROUPEE', table, `nb=${ids.length}`);
    if (aussi) await aussi(tx);
    return ids.length;
  });
}

export async function lireTombstones(): Promise<Tombstone[]> {
  const ligne = await transaction(['meta'], 'readonly', (tx) =>
    requete(tx.objectStore('meta').get(CLE_TOMBSTONES) as IDBRequest<{ valeur?: unknown } | undefined>),
  );
  return Array.isArray(ligne?.valeur) ? (ligne.valeur as Tombstone[]) : [];
}

/** Whole module table. */
export function lireTable(table: string): Promise<Fiche[]> {
  return lireTout<Fiche>(tableModule(table));
}

// Sample dates are the day the application was started.
const DATE_DEMARRAGE = dateDuJour();

function avecDates(m: Module, valeurs: Valeurs): Valeurs {
  const resultat = { ...valeurs };
  for (const c of m.champs) if (c.type === 'date') resultat[c.cle] = DATE_DEMARRAGE;
  return resultat;
}

/** Writes the sample records that are not there yet; returns how many were written. */
export async function genererExemples(utilisateur: string): Promise<number> {
  const maintenant = maintenantIso();
  let ecrits = 0;
  for (const m of MODULES) {
    for (let n = 1; n <= m.exemples.length; n++) {
      const id = `ex-${m.id}-${n}`;
      const ajoute = await transaction([m.table], 'readwrite', async (tx) => {
        const magasin = tx.objectStore(m.table);
        if ((await requete(magasin.count(id))) > 0) return false;
        await requete(
          magasin.put({
            ...evaluerCalcules(m, avecDates(m, m.exemples[n - 1])),
            id,
            op_uuid: `op-${id}`,
            version_enregistrement: 1,
            cree_le: maintenant,
            modifie_le: maintenant,
            est_exemple: true,
            est_formation: false,
          }),
        );
        return true;
      });
      if (ajoute) ecrits++;
    }
  }
  await ajouterJournal(utilisateur, 'GENERATION_EXEMPLES', 'tous_modules', `nb=${ecrits}`);
  return ecrits;
}

/** Deletes every record still flagged as a sample; no deletion markers are written. */
export async function effacerExemples(utilisateur: string): Promise<number> {
  let total = 0;
  for (const m of MODULES) {
    total += await transaction([m.table], 'readwrite', async (tx) => {
      const magasin = tx.objectStore(m.table);
      const fiches = await requete(magasin.getAll() as IDBRequest<Fiche[]>);
      const ids = fiches.filter((f) => f.est_exemple === true).map((f) => f.id);
      for (const id of ids) magasin.delete(id);
      return ids.length;
    });
  }
  await ajouterJournal(utilisateur, 'EFFACEMENT_EXEMPLES', 'tous_modules', `nb=${total}`);
  return total;
}
