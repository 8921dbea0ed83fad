// Column and box labels of documents, taken from the form labels of the module screens.
import { libellesFormulaire } from '../donnees/libelles';
import type { Champ } from '../donnees/types';

export interface LibellesChamp {
  /** Short label of forms and record sheets, with the currency for money fields. */
  court: string;
  /** The descriptor label as written (the key when there is none). */
  complet: string;
}

export function libellesDocument(champs: readonly Champ[], devise: string): Record<string, LibellesChamp> {
  const presentations = libellesFormulaire(champs, devise);
  const sortie: Record<string, LibellesChamp> = {};
  for (const c of champs) {
    const p = presentations[c.cle];
    sortie[c.cle] = { court: p?.label || c.libelle || c.cle, complet: p?.labelComplet || c.libelle || c.cle };
  }
  return sortie;
}
