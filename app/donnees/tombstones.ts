// Deletion markers received from another device: the records they name are deleted
// here, and the markers join this device's own list so they travel on.
import { requete, transaction } from './base';
import { TABLES_MODULES } from './catalogue';
import { copieSupprimee } from './cacheTables';
import { ajouterJournalDans } from './journal';
import { CLE_TOMBSTONES, MAX_TOMBSTONES, type Tombstone } from './fiches';

const cleMarqueur = (t: { table?: unknown; id?: unknown }) => `${String(t.table)}|${String(t.id)}`;
const estMarqueur = (t: unknown): t is Tombstone => !!t && typeof t === 'object' && !Array.isArray(t);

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

/** Merges received markers into the stored list; answers the new list. */
export function fusionnerTombstones(recus: readonly Tombstone[]): Promise<Tombstone[]> {
  return transaction(['meta'], 'readwrite', (tx) => fusionnerDans(tx, recus));
}

/**
 * Deletes the local records the markers name (whatever their version), merges the
 * markers into the stored list and journals the deletions, all or nothing.
 * Answers the number of records deleted.
 */
export async function appliquerTombstones(recus: readonly Tombstone[], utilisateur: string): Promise<number> {
  const tables = new Set<string>(TABLES_MODULES);
  const parTable = new Map<string, string[]>();
  let supprimes = 0;
  await transaction([...TABLES_MODULES, 'meta', 'journal'], 'readwrite', async (tx) => {
    for (const t of recus) {
      if (!estMarqueur(t) || !tables.has(String(t.table)) || typeof t.id !== 'string' || t.id === '') continue;
      const magasin = tx.objectStore(t.table);
      if ((await requete(magasin.count(t.id))) === 0) continue;
      await requete(magasin.delete(t.id));
      parTable.set(t.table, [...(parTable.get(t.table) ?? []), t.id]);
      supprimes++;
    }
    await fusionnerDans(tx, recus);
    if (supprimes > 0) await ajouterJournalDans(tx, utilisateur, 'SYNC_TOMBSTONES', 'sync_locale', `nb=${supprimes}`);
  });
  // Once committed, the screens' copies follow.
  for (const [table, ids] of parTable) copieSupprimee(table, ids);
  return supprimes;
}
