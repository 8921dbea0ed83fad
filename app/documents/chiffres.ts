// Figures in documents: an amount or a count is drawn on one line (no-break spaces between
// its digit groups and before its currency), and a table column of figures gets the width
// of its widest value while the text columns share the rest.
import { insecables } from '../donnees/format';
import type { DocumentA4 } from './modele';

export { insecables };

const CHIFFRE = /^[-+]?\d+(?:[ \u00A0\u202F]\d{3})*(?:[.,]\d+)?(?:[ \u00A0\u202F]?(?:F CFA|[A-Z]{2,5}|€|\$|km|%))?$/u;

/** The text is a figure alone (an amount, a count, a percentage), nothing else. */
export function estChiffre(texte: string): boolean {
  return CHIFFRE.test(String(texte ?? '').trim());
}

/**
 * Per column of the table: whether every filled cell of it (totals included) is a figure,
 * one at least long enough to be grouped or to carry its currency (a column of small
 * counts, such as row numbers, keeps the common width).
 */
export function colonnesChiffrees(doc: Pick<DocumentA4, 'entetes' | 'lignes' | 'ligneTotaux'>): boolean[] {
  return doc.entetes.map((_, i) => {
    let long = false;
    const voir = (t: string) => {
      if (!estChiffre(t)) return false;
      if (/[ \u00A0\u202F]/.test(t)) long = true;
      return true;
    };
    for (const ligne of doc.lignes) {
      const t = String(ligne[i] ?? '').trim();
      if (t !== '' && !voir(t)) return false;
    }
    const total = String(doc.ligneTotaux?.[i] ?? '').trim();
    if (i > 0 && total !== '' && !voir(total)) return false;
    return long;
  });
}
