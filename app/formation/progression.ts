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

/** Where the name printed on an account's certificates is kept. */
export const cleNomApprenant = (compteId: string) => `formation_apprenant:${compteId}`;

/** The learner's name the account chose, or null when none was chosen yet. */
export async function lireNomApprenant(compteId: string): Promise<string | null> {
  const ligne = await transaction(['meta'], 'readonly', (tx) =>
    requete(tx.objectStore('meta').get(cleNomApprenant(compteId)) as IDBRequest<{ valeur?: unknown } | undefined>),
  );
  const nom = typeof ligne?.valeur === 'string' ? ligne.valeur.trim() : '';
  return nom || null;
}

/** Longest learner's name kept: it must still fit a certificate's line. */
export const LONGUEUR_NOM_APPRENANT = 80;

/**
 * Stores the account's learner name and carries the results recorded under the name used
 * so far over to it (a result already held under the new name is kept), in one transaction.
 */
export function enregistrerNomApprenant(compteId: string, nom: string, ancien: string): Promise<string> {
  const propre = nom.replace(/\s+/g, ' ').trim().slice(0, LONGUEUR_NOM_APPRENANT);
  return transaction(['meta', MAGASIN], 'readwrite', async (tx) => {
    await requete(tx.objectStore('meta').put({ cle: cleNomApprenant(compteId), valeur: propre }));
    if (ancien && ancien !== propre) {
      const magasin = tx.objectStore(MAGASIN);
      const anciens = await requete(magasin.index('apprenant_id').getAll(ancien) as IDBRequest<ProgresFormation[]>);
      for (const p of anciens) {
        const id = idProgres(propre, p.module_id);
        const deja = await requete(magasin.get(id) as IDBRequest<ProgresFormation | undefined>);
        if (!deja) await requete(magasin.put({ ...p, id, apprenant_id: propre }));
        await requete(magasin.delete(p.id));
      }
    }
    return propre;
  });
}
