// Saves and deletions of module records. Each one commits the record, the deletion
// markers and its journal entry in one transaction, or nothing at all.
import { nouvelUuid } from '../commun/aleatoire';
import { dateDuJour, maintenantIso } from '../commun/temps';
import { MODULES, evaluerCalcules, moduleParTable } from './catalogue';
import { requete, transaction, lireTout } from './base';
import { controlerFiche } from './controleEntrees';
import { ajouterJournal, ajouterJournalDans, type EntreeJournal } from './journal';
import type { Fiche, Module, Valeurs } from './types';
import { versionApresMutation } from './versionMutation';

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

/**
 * The version a save started from (the form's, or a team device's change). A save whose
 * start is older than the stored record is a conflict, never a silent overwrite.
 */
export interface DepartVersion {
  base: unknown;
  /** The user chose to keep their version over the stored one. */
  force?: boolean;
}

/** Raised by a save that started from an older version than the stored record. */
export class ConflitVersion extends Error {
  constructor(readonly stockee: Fiche) {
    super('Conflit de version : cette fiche a été modifiée ailleurs.');
    this.name = 'ConflitVersion';
  }
}

interface FicheAEcrire {
  fiche: Valeurs;
  id: string;
  opUuid: string;
  /** The id was drawn here: no stored record, no deletion marker can carry it. */
  idNeuf: boolean;
  depart?: DepartVersion;
  /** A team device's change: its version comes from the shared rule, not from the count. */
  equipe?: boolean;
}

function aEcrire(fiche: Valeurs, depart?: DepartVersion, equipe = false): FicheAEcrire {
  const donne = texteNonVide(fiche.id);
  return {
    fiche,
    id: donne ?? nouvelUuid(),
    opUuid: texteNonVide(fiche.op_uuid) ?? nouvelUuid(),
    idNeuf: donne === null,
    depart,
    equipe,
  };
}

/** Members a team device may not set: the principal decides them. */
const TENUS_PAR_LE_PRINCIPAL = ['version_enregistrement', 'cree_le', 'modifie_le', 'est_exemple', 'est_formation'];

/**
 * A team device's record as the principal stores it: its business values over the
 * stored ones, computed fields worked out again as a local save does. A sample stays a
 * sample unless the change turns it into an ordinary record (as editing it in the form
 * does); a device can never make a record a sample.
 */
function valeursEquipe(table: string, recue: Valeurs, stockee: Fiche | undefined): Valeurs {
  const propres: Valeurs = { ...recue };
  for (const cle of TENUS_PAR_LE_PRINCIPAL) delete propres[cle];
  const module = moduleParTable(table);
  const fusion = { ...(stockee ?? {}), ...propres };
  return {
    ...(module ? evaluerCalcules(module, fusion) : fusion),
    est_exemple: stockee?.est_exemple === true && recue.est_exemple !== false,
  };
}

/** One record's save inside the shared transaction: stamp, write, unmark, journal. */
async function ecrireFicheDans(e: EcritureFiches, a: FicheAEcrire): Promise<Fiche> {
  const { tx, table, formation } = e;
  const { id, opUuid } = a;
  const magasin = tx.objectStore(table);
  const stockee = a.idNeuf ? undefined : await requete(magasin.get(id) as IDBRequest<Fiche | undefined>);
  if (stockee && stockee.op_uuid === opUuid) return stockee;
  const maintenant = maintenantIso();
  const versionStockee = Number(stockee?.version_enregistrement);
  let version = stockee && Number.isFinite(versionStockee) && versionStockee > 0 ? versionStockee + 1 : 1;
  if (a.depart) {
    const regle = versionApresMutation(stockee, a.depart.base, a.depart.force === true);
    if (regle.conflit) throw new ConflitVersion(stockee!);
    // A team device's change takes the version its server answered; an own save counts on.
    if (a.equipe) version = regle.version;
  }
  const fiche = a.equipe ? valeursEquipe(table, a.fiche, stockee) : a.fiche;
  const nouvelle: Fiche = {
    ...(stockee ?? {}),
    ...fiche,
    id,
    op_uuid: opUuid,
    version_enregistrement: version,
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

/**
 * Saves a record (creation or merge over the stored one). A replay of the same
 * `op_uuid` returns the stored record untouched. With `depart`, a save that started
 * from an older version than the stored one writes nothing and fails with
 * `ConflitVersion`.
 */
export async function enregistrerFiche(
  table: string,
  fiche: Valeurs,
  utilisateur: string,
  formation = false,
  aussi?: EcritureJointe,
  depart?: DepartVersion,
): Promise<Fiche> {
  tableModule(table);
  const [enregistree] = await ecrireFiches(table, [aEcrire(fiche, depart)], utilisateur, formation, aussi);
  return enregistree;
}

export type ResultatChangementEquipe =
  | { etat: 'applique'; fiche: Fiche }
  /** The owner changed the record after the server's copy was made: both wait for a choice. */
  | { etat: 'conflit'; stockee: Fiche; recue: Fiche }
  | { etat: 'refuse'; message: string };

const MAX_DETAILS = 200;

/**
 * Applies a team device's saved record on the principal: checked as any outside record,
 * business values only (computed fields, sample and training flags and versions are the
 * principal's), its version by the rule the server applied, so the owner's copy carries
 * the version the device was told. `aussi` is written in the same transaction whatever
 * the outcome; a refused or conflicting change leaves a journal entry and nothing else.
 */
export async function appliquerChangementEquipe(
  table: string,
  recue: unknown,
  utilisateur: string,
  depart: DepartVersion,
  aussi?: EcritureJointe,
): Promise<ResultatChangementEquipe> {
  tableModule(table);
  const controle = controlerFiche(table, recue);
  if (!controle.ok) {
    const id = recue && typeof recue === 'object' ? String((recue as Valeurs).id ?? '').slice(0, 64) : '';
    await transaction(['journal', 'meta'], 'readwrite', async (tx) => {
      await ajouterJournalDans(
        tx,
        utilisateur,
        'MODIFICATION_EQUIPE_REFUSEE',
        `${table}:${id}`,
        controle.message.slice(0, MAX_DETAILS),
      );
      if (aussi) await aussi(tx);
    });
    return { etat: 'refuse', message: controle.message };
  }
  try {
    const [fiche] = await ecrireFiches(table, [aEcrire(controle.fiche, depart, true)], utilisateur, false, aussi);
    return { etat: 'applique', fiche };
  } catch (e) {
    if (!(e instanceof ConflitVersion)) throw e;
    await transaction(['journal', 'meta'], 'readwrite', async (tx) => {
      await ajouterJournalDans(
        tx,
        utilisateur,
        'CONFLIT_EQUIPE',
        `${table}:${controle.fiche.id}`,
        `version=${String(e.stockee.version_enregistrement)};base=${String(depart.base)}`.slice(0, MAX_DETAILS),
      );
      if (aussi) await aussi(tx);
    });
    // The device's record as it would have been stored, for the owner to compare and choose.
    const recue: Fiche = {
      ...e.stockee,
      ...valeursEquipe(table, controle.fiche, e.stockee),
      id: e.stockee.id,
      version_enregistrement: controle.fiche.version_enregistrement,
    };
    return { etat: 'conflit', stockee: e.stockee, recue };
  }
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
  return ecrireFiches(
    table,
    liste.map((f) => aEcrire(f)),
    utilisateur,
    formation,
  );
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
