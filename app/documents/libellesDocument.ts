// Column and box labels of documents, taken from the form labels of the module screens.
import { estChampMontant } from '../modules/format';
import type { Champ } from '../donnees/types';

export interface LibellesChamp {
  /** Short label of forms and record sheets, with the currency for money fields. */
  court: string;
  /** The descriptor label as written (the key when there is none). */
  complet: string;
}

export function libellesDocument(champs: readonly Champ[], devise: string): Record<string, LibellesChamp> {
  const sortie: Record<string, LibellesChamp> = {};
  for (const c of champs) {
    const complet = (c.libelle || c.cle).trim();
    sortie[c.cle] = { court: estChampMontant(c.cle, c.type) ? `${complet} (${devise})` : complet, complet };
  }
  return sortie;
}
