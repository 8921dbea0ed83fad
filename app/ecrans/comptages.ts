// Per-module record counts shown by the menus and the dashboard.
import { MODULES } from '../donnees/catalogue';
import { requete, transaction } from '../donnees/base';
import type { Fiche } from '../donnees/types';

/** Training records are not counted; samples are. */
export function compterTable(fiches: readonly Fiche[]): number {
  let n = 0;
  for (const f of fiches) if (f.est_formation !== true) n++;
  return n;
}

/** Counts of every module from the store, in one read transaction. */
export async function compterModules(): Promise<Record<string, number>> {
  return transaction(MODULES.map((m) => m.table), 'readonly', async (tx) => {
    const resultat: Record<string, number> = {};
    for (const m of MODULES) {
      const fiches = await requete(tx.objectStore(m.table).getAll() as IDBRequest<Fiche[]>);
      resultat[m.id] = compterTable(fiches);
    }
    return resultat;
  });
}

/** Counts over tables held in memory (the principal's copy on a team device). */
export function compterTables(tables: Readonly<Record<string, readonly Fiche[] | undefined>>): Record<string, number> {
  const resultat: Record<string, number> = {};
  for (const m of MODULES) resultat[m.id] = compterTable(tables[m.table] ?? []);
  return resultat;
}
