// The list table's own rules, without React: selection by row and for all rows shown,
// a heading's click and double click, how many text lines a cell holds, and whether the
// table scrolls sideways.
import { basculerTri, type SensTri } from './liste';

/** The selection with one row added or taken out. */
export function selectionBasculee(selection: ReadonlySet<string>, id: string): Set<string> {
  const s = new Set(selection);
  if (s.has(id)) s.delete(id);
  else s.add(id);
  return s;
}

/** "Tout sélectionner" is ticked when every row shown is selected (and there is one). */
export const toutSelectionne = (ids: readonly string[], selection: ReadonlySet<string>) =>
  ids.length > 0 && selection.size === ids.length && ids.every((id) => selection.has(id));

/** Ticking "Tout sélectionner" selects every row shown; unticking empties the selection. */
export const selectionTout = (ids: readonly string[], selection: ReadonlySet<string>): Set<string> =>
  toutSelectionne(ids, selection) ? new Set() : new Set(ids);

export interface Tri {
  triColonne: string;
  triSens: SensTri;
}

/**
 * A click on a heading sorts by it; the second click of a double click (which targets
 * the heading for alignment) gives back the sort the first one changed. Answers the
 * sort to apply (null: none) and what the next click must remember.
 */
export function clicEntete(
  detail: number,
  cle: string,
  actuel: Tri,
  avant: (Tri & { cle: string }) | null,
): { tri: Tri | null; avant: (Tri & { cle: string }) | null } {
  if (detail >= 2) {
    return {
      tri: avant && avant.cle === cle ? { triColonne: avant.triColonne, triSens: avant.triSens } : null,
      avant: null,
    };
  }
  return {
    tri: basculerTri(actuel.triColonne, actuel.triSens, cle),
    avant: { cle, triColonne: actuel.triColonne, triSens: actuel.triSens },
  };
}

/** Two lines of text when the row's height inside the cell's margins holds them, else one. */
export const lignesTexteCellule = (
  hauteurLigne: number,
  margeVerticale: number,
  hauteurTexte: number,
  echelle: number,
) => (hauteurLigne - 2 * margeVerticale >= 2 * hauteurTexte * echelle ? 2 : 1);

/** The table scrolls sideways when its columns need more than the frame (half a pixel of rounding aside). */
export function defilementLateral(largeurs: readonly number[], disponible: number): { total: number; defile: boolean } {
  const total = largeurs.reduce((s, l) => s + l, 0);
  return { total, defile: disponible > 0 && total > disponible + 0.5 };
}
