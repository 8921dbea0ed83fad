// The learners' results in the `formation` store, and the training records the
// practice sessions left in the module tables.
import { requete, transaction } from '../donnees/base';
import { lireTablesEtRetenir } from '../donnees/cacheTables';
import type { Module } from '../donnees/types';
import { appliquerResultat, idProgres, type ProgresFormation } from './notation';

const MAGASIN = 'formation';

/** The learner's records by module identifier. */
export async function lireProgression(apprenant: string): Promise<Record<string, ProgresFormation>> {
  const lus = await transaction([MAGASIN], 'readonly', (tx) =>
    requete(tx.objectStore(MAGASIN).index('apprenant_id').getAll(apprenant) as IDBRequest<ProgresFormation[]>),
  );
  const parModule: Record<string, ProgresFormation> = {};
  for (const p of lus) parModule[p.module_id] = p;
  return parModule;
}

/**
 * Stores an attempt: the stored record is read and rewritten in the same transaction,
 * so two attempts finishing together cannot lose the better mark or the reference.
 */
export function enregistrerTentative(
  apprenant: string,
  moduleId: string,
  score: number,
  maintenant: Date = new Date(),
): Promise<ProgresFormation> {
  return transaction([MAGASIN], 'readwrite', async (tx) => {
    const magasin = tx.objectStore(MAGASIN);
    const precedent = await requete(
      magasin.get(idProgres(apprenant, moduleId)) as IDBRequest<ProgresFormation | undefined>,
    );
    const progres = appliquerResultat(precedent, apprenant, moduleId, score, maintenant);
    await requete(magasin.put(progres));
    return progres;
  });
}

/** Training records of each module, whoever created them. */
export async function compterEntrainements(modules: readonly Module[]): Promise<Record<string, number>> {
  const tables = await lireTablesEtRetenir(modules.map((m) => m.table));
  const comptes: Record<string, number> = {};
  for (const m of modules) comptes[m.id] = (tables[m.table] ?? []).filter((f) => f.est_formation === true).length;
  return comptes;
}
