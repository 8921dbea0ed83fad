// Merging a sync package's records into a local table: added, replaced, or handed to
// the user as conflicts. Pure: reads and writes nothing.
import type { EntreeConflit } from '../donnees/conflits';
import type { Fiche } from '../donnees/types';
import { differentes } from './conflits';

export interface ResultatFusion {
  ajoutes: Fiche[];
  remplaces: Fiche[];
  conflits: EntreeConflit[];
}

const absente = (v: unknown) => v === undefined || v === null;

/**
 * Each package record against the local one with its id: added when absent here,
 * replaced when its version is higher, a conflict when the versions are equal and the
 * business fields differ (bookkeeping fields never make a conflict), else ignored.
 */
export function fusionnerEnregistrements(locaux: readonly Fiche[], distants: readonly Fiche[], table: string) {
  const parId = new Map(locaux.map((f) => [f.id, f] as const));
  const r: ResultatFusion = { ajoutes: [], remplaces: [], conflits: [] };
  for (const distant of distants) {
    const local = parId.get(distant.id);
    if (!local) {
      r.ajoutes.push(distant);
      continue;
    }
    const vd = distant.version_enregistrement;
    const vl = local.version_enregistrement;
    if (!absente(vd) && !absente(vl) && Number(vd) > Number(vl)) {
      r.remplaces.push(distant);
      continue;
    }
    const egales = absente(vd) && absente(vl) ? true : !absente(vd) && !absente(vl) && Number(vd) === Number(vl);
    if (egales && differentes(local, distant)) {
      r.conflits.push({ table, id: distant.id, local, distant, source: 'paquet' });
    }
  }
  return r;
}
