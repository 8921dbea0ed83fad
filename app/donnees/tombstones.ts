// Deletion markers received from another device: the records they name are deleted
// here, and the markers join this device's own list so they travel on.
import { requete, transaction } from './base';
import { TABLES_MODULES } from './catalogue';
import { copieSupprimee } from './cacheTables';
import { estTableModule } from './controleEntrees';
import { ajouterJournalDans } from './journal';
import { CLE_TOMBSTONES, MAX_TOMBSTONES, type Tombstone } from './fiches';

const cleMarqueur = (t: { table?: unknown; id?: unknown }) => `${String(t.table)}|${String(t.id)}`;
const estMarqueur = (t: unknown): t is Tombstone => !!t && typeof t === 'object' && !Array.isArray(t);

/**
 * A received marker worth keeping: it names a record of a module table. Markers of
 * tables this program does not have, or without an id, delete nothing and must never
 * push real markers out of the bounded list.
 */
export const marqueurUtile = (t: unknown): t is Tombstone =>
  estMarqueur(t) && estTableModule(t.table) && typeof t.id === 'string' && t.id !== '';

/**
 * Stored markers first, then the received ones: a received marker for a pair already
 * held takes its place, a new pair goes to the end; the last entries are kept.
 */
export function fusionListesTombstones(stockes: readonly Tombstone[], recus: readonly Tombstone[]): Tombstone[] {
  const parCle = new Map<string, Tombstone>();
  // Something that is not even an object cannot name a record: it is not kept.
  for (const t of [...stockes, ...recus]) if (estMarqueur(t)) parCle.set(cleMarqueur(t), t);
  return [...parCle.values()].slice(-MAX_TOMBSTONES);
}

async function lireDans(tx: IDBTransaction): Promise<Tombstone[]> {
  const ligne = await requete(
    tx.objectStore('meta').get(CLE_TOMBSTONES) as IDBRequest<{ valeur?: unknown } | undefined>,
  );
  return Array.isArray(ligne?.valeur) ? (ligne.valeur as Tombstone[]) : [];
}

async function fusionnerDans(tx: IDBTransaction, recus: readonly Tombstone[]): Promise<Tombstone[]> {
  const liste = fusionListesTombstones(await lireDans(tx), recus);
  await requete(tx.objectStore('meta').put({ cle: CLE_TOMBSTONES, valeur: liste }));
  return liste;
}

/** Merges received markers (those naming a module record) into the stored list; answers the new list. */
export function fusionnerTombstones(recus: readonly Tombstone[]): Promise<Tombstone[]> {
  return transaction(['meta'], 'readwrite', (tx) => fusionnerDans(tx, recus.filter(marqueurUtile)));
}

/**
 * Inside the caller's read-write transaction over the module tables, `meta` and
 * `journal`: deletes the local records the markers name, merges the useful markers and
 * journals the deletions. Answers the ids deleted per table.
 */
export async function appliquerTombstonesDans(
  tx: IDBTransaction,
  recus: readonly Tombstone[],
  utilisateur: string,
): Promise<Map<string, string[]>> {
  const utiles = recus.filter(marqueurUtile);
  const parTable = new Map<string, string[]>();
  let supprimes = 0;
  for (const t of utiles) {
    const magasin = tx.objectStore(t.table);
    if ((await requete(magasin.count(t.id))) === 0) continue;
    await requete(magasin.delete(t.id));
    const ids = parTable.get(t.table);
    if (ids) ids.push(t.id);
    else parTable.set(t.table, [t.id]);
    supprimes++;
  }
  if (utiles.length > 0) await fusionnerDans(tx, utiles);
  if (supprimes > 0) await ajouterJournalDans(tx, utilisateur, 'SYNC_TOMBSTONES', 'sync_locale', `nb=${supprimes}`);
  return parTable;
}

/**
 * Deletes the local records the markers name (whatever their version), merges the
 * markers into the stored list and journals the deletions, all or nothing.
 * Answers the number of records deleted.
 */
export async function appliquerTombstones(recus: readonly Tombstone[], utilisateur: string): Promise<number> {
  const parTable = await transaction([...TABLES_MODULES, 'meta', 'journal'], 'readwrite', (tx) =>
    appliquerTombstonesDans(tx, recus, utilisateur),
  );
  // Once committed, the screens' copies follow.
  let supprimes = 0;
  for (const [table, ids] of parTable) {
    copieSupprimee(table, ids);
    supprimes += ids.length;
  }
  return supprimes;
}
