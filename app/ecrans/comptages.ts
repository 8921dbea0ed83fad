// Per-module record counts shown by the menus and the dashboard.
import { MODULES } from '../donnees/catalogue';
import { lireTablesEtRetenir } from '../donnees/cacheTables';
import type { Fiche } from '../donnees/types';

/** Training records are not counted; samples are. */
export function compterTable(fiches: readonly Fiche[]): number {
  let n = 0;
  for (const f of fiches) if (f.est_formation !== true) n++;
  return n;
}

/** Counts of every module from the store, in one read transaction (the tables read are kept for the module screens). */
export async function compterModules(): Promise<Record<string, number>> {
  const tables = await lireTablesEtRetenir(MODULES.map((m) => m.table));
  const resultat: Record<string, number> = {};
  for (const m of MODULES) resultat[m.id] = compterTable(tables[m.table]);
  return resultat;
}

/** Counts over tables held in memory (the principal's copy on a team device). */
export function compterTables(tables: Readonly<Record<string, readonly Fiche[] | undefined>>): Record<string, number> {
  const resultat: Record<string, number> = {};
  for (const m of MODULES) resultat[m.id] = compterTable(tables[m.table] ?? []);
  return resultat;
}
