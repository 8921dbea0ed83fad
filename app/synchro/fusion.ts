// Merging a sync package's records into a local table: added, replaced, or handed to
// the user as conflicts. Pure: reads and writes nothing.
import type { EntreeConflit } from '../donnees/conflits';
import type { Fiche } from '../donnees/types';

export interface ResultatFusion {
  ajoutes: Fiche[];
  remplaces: Fiche[];
  conflits: EntreeConflit[];
}

const absente = (v: unknown) => v === undefined || v === null;

/**
 * The record as compared: compact JSON in stored field order, with the modification
 * time and operation id blanked (a side that lacks one gets it, empty, at the end).
 * Two saves of the same values on two devices differ only there.
 */
export function texteComparaison(f: Fiche): string {
  const copie: Record<string, unknown> = { ...f };
  for (const cle of ['modifie_le', 'op_uuid']) copie[cle] = '';
  return JSON.stringify(copie);
}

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
    if (egales && texteComparaison(local) !== texteComparaison(distant)) {
      r.conflits.push({ table, id: distant.id, local, distant, source: 'paquet' });
    }
  }
  return r;
}
