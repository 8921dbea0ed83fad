// Module tables kept in memory for the life of the page. Reading a large table from
// the store takes seconds on a modest machine, so a module screen opens on the copy
// it saw last and replaces it as soon as a fresh read differs. Writes made by the
// module screens update the copy at once.
import { texteSur } from './format';
import { ecouterEcritures, lireParLotsDans, requete, transaction } from './base';
import { moduleParTable } from './catalogue';
import { lireTable } from './fiches';
import type { Fiche, Valeurs } from './types';

const LOT = 1000;

/**
 * Whole table in batches inside one read transaction: the same snapshot as a single
 * read, but the page stays responsive while tens of thousands of rows arrive.
 */
export async function lireTableParLots(table: string, lot = LOT): Promise<Fiche[]> {
  if (!moduleParTable(table)) throw new Error(`Table inconnue : ${table}`);
  return transaction([table], 'readonly', (tx) => lireParLotsDans<Fiche>(tx, table, lot));
}

/**
 * On a team device the tables are the principal's, held in memory by the team session:
 * it names itself the source here, and every read of a table answers from it.
 */
export type SourceTables = (table: string) => Fiche[];
let source: SourceTables | null = null;

/** Raised on the window whenever the source's tables changed, so open screens read them again. */
export const EVENEMENT_TABLES_EXTERNES = 'vestra-tables-externes';

export function definirSourceTables(s: SourceTables | null): void {
  source = s;
  oublierCopies();
}

export function signalerTablesExternes(): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(EVENEMENT_TABLES_EXTERNES));
}

const COPIES = new Map<string, Fiche[]>();
const SIGNATURES = new Map<string, string>();

/**
 * Cheap fingerprint: any save gives its record a new operation id, raises a version and
 * a time stamp; any deletion lowers the count. The operation ids are summed as hashes
 * (order does not matter) so that a clock set back cannot hide a change.
 */
export function signature(fiches: readonly Valeurs[]): string {
  let max = '';
  let versions = 0;
  let operations = 0;
  for (const f of fiches) {
    const m = texteSur(f.modifie_le);
    if (m > max) max = m;
    const v = typeof f.version_enregistrement === 'number' ? f.version_enregistrement : NaN;
    if (Number.isFinite(v)) versions += v;
    const op = texteSur(f.op_uuid ?? f.id);
    let h = 0x811c9dc5;
    for (let i = 0; i < op.length; i++) h = Math.imul(h ^ op.charCodeAt(i), 0x01000193);
    operations = (operations + (h >>> 0)) % 0x100000000;
  }
  return `${fiches.length}|${max}|${versions}|${operations}`;
}

export function copieTable(table: string): Fiche[] | undefined {
  return COPIES.get(table);
}

function retenir(table: string, fiches: Fiche[]): void {
  COPIES.set(table, fiches);
  SIGNATURES.set(table, signature(fiches));
}

const EN_COURS = new Map<string, { lecture: Promise<Fiche[] | null>; generation: number }>();
// Raised by every write of this page, so that a read started before a write can never
// replace the copy that already holds it.
const GENERATIONS = new Map<string, number>();
const generation = (table: string) => GENERATIONS.get(table) ?? 0;

// Any committed write to a table, whoever made it (a collaborator's change applied by
// the team cycle, a restore, an import), makes a read begun before it stale.
ecouterEcritures((magasins) => {
  for (const t of magasins) {
    if (!moduleParTable(t)) continue;
    GENERATIONS.set(t, generation(t) + 1);
    EN_COURS.delete(t);
  }
});

/**
 * Reads the table from the store. Answers the new rows, or null when they match the
 * copy already held or when this page wrote to the table while the read ran (the
 * caller keeps what it shows). Screens opened while a read of the same table is
 * running share it instead of starting another one.
 */
export async function relireTable(table: string): Promise<Fiche[] | null> {
  if (source) {
    const fiches = source(table);
    if (COPIES.get(table) === fiches) return null;
    retenir(table, fiches);
    return fiches;
  }
  const depart = generation(table);
  let enCours = EN_COURS.get(table);
  if (!enCours || enCours.generation !== depart) {
    const lecture = (async (): Promise<Fiche[] | null> => {
      try {
        return await lireTableParLots(table);
      } catch {
        try {
          return await lireTable(table);
        } catch {
          return null;
        }
      }
    })();
    enCours = { lecture, generation: depart };
    EN_COURS.set(table, enCours);
    const fin = enCours;
    lecture
      .finally(() => {
        if (EN_COURS.get(table) === fin) EN_COURS.delete(table);
      })
      .catch(() => {});
  }
  const lue = await enCours.lecture;
  // An unreadable table keeps the copy already shown; with none, it shows as empty.
  if (lue === null && COPIES.has(table)) return null;
  const fiches = lue ?? [];
  if (generation(table) !== depart) return null;
  if (COPIES.get(table) === fiches) return fiches;
  if (COPIES.has(table) && SIGNATURES.get(table) === signature(fiches)) return null;
  retenir(table, fiches);
  return fiches;
}

/** A record saved by this page replaces its older copy (or joins the table). */
export function copieEnregistree(table: string, fiche: Fiche): Fiche[] | undefined {
  return copieEnregistrees(table, [fiche]);
}

/** Records saved together by this page (an import's slice): one pass over the copy. */
export function copieEnregistrees(table: string, fiches: readonly Fiche[]): Fiche[] | undefined {
  GENERATIONS.set(table, generation(table) + 1);
  const copie = COPIES.get(table);
  if (!copie) return undefined;
  // The last save of an id wins, as in the store.
  const dernieres = new Map(fiches.map((f) => [f.id, f] as const));
  const suivante = copie.filter((f) => !dernieres.has(f.id));
  for (const f of dernieres.values()) suivante.push(f);
  retenir(table, suivante);
  return suivante;
}

export function copieSupprimee(table: string, ids: readonly string[]): Fiche[] | undefined {
  GENERATIONS.set(table, generation(table) + 1);
  const copie = COPIES.get(table);
  if (!copie) return undefined;
  const retires = new Set(ids);
  const suivante = copie.filter((f) => !retires.has(f.id));
  retenir(table, suivante);
  return suivante;
}

/**
 * Whole tables read in one transaction (the menus' recount reads them all anyway).
 * Each is kept as the screens' copy unless this page wrote to it meanwhile, so the
 * first opening of a module after start-up does not read its table a second time.
 */
export async function lireTablesEtRetenir(tables: readonly string[]): Promise<Record<string, Fiche[]>> {
  if (source) {
    const lues: Record<string, Fiche[]> = {};
    for (const t of tables) retenir(t, (lues[t] = source(t)));
    return lues;
  }
  const departs = new Map(tables.map((t) => [t, generation(t)] as const));
  const lues = await transaction([...tables], 'readonly', async (tx) => {
    const r: Record<string, Fiche[]> = {};
    for (const t of tables) r[t] = await requete(tx.objectStore(t).getAll() as IDBRequest<Fiche[]>);
    return r;
  });
  for (const t of tables) {
    if (generation(t) !== departs.get(t)) continue;
    // An unchanged table keeps the copy (and the sorted views) already held.
    if (COPIES.has(t) && SIGNATURES.get(t) === signature(lues[t])) continue;
    retenir(t, lues[t]);
  }
  return lues;
}

/**
 * The table was rewritten as a whole by this page (a restore): its copy is dropped and
 * a read started before can no longer bring the former rows back.
 */
export function tableRemplacee(table: string): void {
  GENERATIONS.set(table, generation(table) + 1);
  EN_COURS.delete(table);
  COPIES.delete(table);
  SIGNATURES.delete(table);
}

export function oublierCopies(): void {
  EN_COURS.clear();
  COPIES.clear();
  SIGNATURES.clear();
}

// Prepared (mode-filtered, base-ordered) and sorted views of a held copy, so coming
// back to a module does not redo the work on tens of thousands of rows.
const PREPAREES = new WeakMap<readonly Fiche[], Map<string, Fiche[]>>();

export function vueMemorisee(source: readonly Fiche[], cle: string, calculer: () => Fiche[]): Fiche[] {
  let vues = PREPAREES.get(source);
  if (!vues) {
    vues = new Map();
    PREPAREES.set(source, vues);
  }
  let v = vues.get(cle);
  if (!v) {
    v = calculer();
    vues.set(cle, v);
  }
  return v;
}

/** Reads, one after the other and in the background, the tables not held yet. */
export async function prechargerTables(tables: readonly string[]): Promise<void> {
  for (const t of tables) {
    if (!COPIES.has(t)) await relireTable(t);
  }
}
