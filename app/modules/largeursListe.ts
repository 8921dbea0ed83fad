// What each column of the module list needs, from the rows themselves: amounts and
// numbers from their extreme values (and, on phones, the footer total), statuses from
// their distinct values, texts from a sample of rows. Computed once per data change,
// never per keystroke: a search only narrows the rows shown.
import type { Champ, Module, Valeurs } from '../donnees/types';
import {
  estChampMontant,
  estChampTelephone,
  formaterMontantAffiche,
  formaterValeur,
  insecables,
  lireNombreTexte,
  texteSur,
} from '../donnees/format';
import { statutCourt, type ColonneListe } from './liste';
import {
  echantillon,
  largeurTexte,
  plusLongMot,
  texteAuPlusLongMot,
  texteLePlusLong,
  type BesoinColonne,
  type Police,
} from './largeurs';

/** Text of a list cell as drawn: amounts with no-break spaces, an absent value as an empty cell. */
export function texteCelluleListe(module: Module, cle: string, valeur: unknown, devise: string): string {
  const champ = module.champs.find((c) => c.cle === cle);
  if (!champ) return texteSur(valeur);
  if (estChampMontant(champ.cle, champ.type)) return formaterMontantAffiche(valeur, devise);
  const t = formaterValeur(champ, valeur, devise);
  return t === '—' ? '' : insecables(t);
}

/**
 * Cells drawn on one line, never broken: amounts, numbers, dates and telephone numbers.
 * Their column gets the width of its widest value.
 */
export function celluleInsecable(champ: { cle: string; type: string }): boolean {
  const type = champ.type;
  return (
    estChampMontant(champ.cle, type) ||
    type === 'entier' ||
    type === 'decimal' ||
    type === 'date' ||
    estChampTelephone(champ.cle)
  );
}

// Fonts and inner margins of the two tables; they follow modules.css.
const LARGE = {
  cellule: { taille: 13.5 } as Police,
  entete: { taille: 12.5, graisse: 700 } as Police,
  badge: { taille: 12, graisse: 700 } as Police,
  exemple: { taille: 9.5, graisse: 700 } as Police,
  marge: 12,
  badgeMarge: 18,
  exempleMarge: 14,
};
const TELEPHONE = {
  cellule: { taille: 12.5 } as Police,
  pied: { taille: 11.5, graisse: 700 } as Police,
  entete: { taille: 12, graisse: 700 } as Police,
  badge: { taille: 11, graisse: 700 } as Police,
  exemple: { taille: 9, graisse: 700 } as Police,
  marge: 6,
  badgeMarge: 8,
  exempleMarge: 11,
};
// Canvas and layout may round a glyph differently: a little room so nothing is clipped.
const JEU = 1.5;
// A text column never asks for more than this on one line; narrowed, it keeps two lines of
// at least a short phrase (and always its widest word, up to a cap).
const IDEAL_MAX = 340;
const MIN_MAX = 170;
const DEUX_LIGNES_MAX = 110;

/** Smallest size of the text, relative to the design, before a crowded table scrolls sideways. */
export const ECHELLE_MIN_LARGE = 12 / 13.5;
export const ECHELLE_MIN_TELEPHONE = 11 / 12.5;

export const LARGEUR_CASE = 36;
export const LARGEUR_CASE_TELEPHONE = 28;
export const LARGEUR_POINTS = 30;

const fixe = (l: number): BesoinColonne => ({ min: l, ideal: l, souple: false, fixe: true });

interface Extremes {
  min: number;
  max: number;
  sommeAbs: number;
}

function extremes(fiches: readonly Valeurs[], cle: string): Extremes {
  let min = 0;
  let max = 0;
  let sommeAbs = 0;
  for (const f of fiches) {
    const v = f[cle];
    if (v === undefined || v === null || v === '') continue;
    const n = typeof v === 'number' ? v : lireNombreTexte(v);
    if (!Number.isFinite(n)) continue;
    if (n < min) min = n;
    if (n > max) max = n;
    sommeAbs += Math.abs(n);
  }
  return { min, max, sommeAbs };
}

/** Widest of the texts drawn with `police`. */
const plusLarge = (textes: readonly string[], police: Police) =>
  textes.reduce((m, t) => Math.max(m, largeurTexte(t, police)), 0);

/** Distinct values of a column (a status column holds few). */
function distinctes(fiches: readonly Valeurs[], cle: string, limite = 60): string[] {
  const vues = new Set<string>();
  for (const f of fiches) {
    const v = f[cle];
    if (v === undefined || v === null || v === '') continue;
    vues.add(texteSur(v));
    if (vues.size >= limite) break;
  }
  return [...vues];
}

interface Mesures {
  cellule: Police;
  entete: Police;
  badge: Police;
  exemple: Police;
  marge: number;
  badgeMarge: number;
  exempleMarge: number;
}

function besoinTexte(
  textes: readonly string[],
  m: Mesures,
  premiere: { toutes: Iterable<string>; exemple: string | null } | null,
): BesoinColonne {
  let ideal = Math.min(IDEAL_MAX, plusLarge(textes, m.cellule));
  let mot = Math.min(
    MIN_MAX,
    textes.reduce((x, t) => Math.max(x, plusLongMot(t, m.cellule)), 0),
  );
  // Two lines before an ellipsis: the column may narrow to half its line, never below its widest word.
  let min = Math.max(mot, Math.min(DEUX_LIGNES_MAX, ideal / 2));
  if (premiere) {
    // The first column tells rows apart: its widest word (a whole reference) is always shown.
    const long = texteAuPlusLongMot(premiere.toutes);
    mot = Math.max(mot, plusLongMot(long, m.cellule));
    min = Math.max(min, mot);
    ideal = Math.max(ideal, mot);
    if (premiere.exemple) {
      const badge = largeurTexte(premiere.exemple, m.exemple) + m.exempleMarge;
      min = Math.max(min, badge);
      ideal = Math.max(ideal, Math.min(IDEAL_MAX, badge + mot));
    }
  }
  return { min: min + m.marge + JEU, ideal: Math.max(min, ideal) + m.marge + JEU, souple: true, marge: m.marge + JEU };
}

function avecEntete(b: BesoinColonne, entete: string, marque: string, m: Mesures): BesoinColonne {
  // Measured with the column's margins (m.marge), like its cells.
  const mot = Math.max(plusLongMot(entete, m.entete), largeurTexte(marque, m.entete)) + m.marge + JEU;
  const ligne = largeurTexte(`${entete} ${marque}`, m.entete) + m.marge + JEU;
  if (!b.souple) {
    const l = Math.max(b.ideal, mot);
    return { ...b, min: l, ideal: l };
  }
  return { ...b, min: Math.max(b.min, mot), ideal: Math.max(b.ideal, ligne) };
}

/** The raw values of a column, every row (only the longest word among them is measured). */
function* valeursBrutes(fiches: readonly Valeurs[], cle: string): Generator<string> {
  for (const f of fiches) {
    const v = f[cle];
    if (v !== undefined && v !== null && v !== '') yield texteSur(v);
  }
}

/**
 * Needs of the wide table: check box, the first six list columns, the actions. The
 * cells' horizontal margins come from the alignment preferences, one total per column.
 */
export function besoinsTableLarge(
  module: Module,
  colonnes: readonly string[],
  fiches: readonly Valeurs[],
  devise: string,
  peutEcrire: boolean,
  marges: readonly number[],
): BesoinColonne[] {
  const champ = (k: string): Champ | undefined => module.champs.find((c) => c.cle === k);
  const tirage = echantillon(fiches);
  const exemple = fiches.some((f) => f.est_exemple === true) ? 'EXEMPLE' : null;
  const besoins: BesoinColonne[] = [fixe(LARGEUR_CASE)];
  colonnes.forEach((cle, j) => {
    const m: Mesures = { ...LARGE, marge: marges[j] ?? LARGE.marge };
    const c = champ(cle);
    const texte = (f: Valeurs) => texteCelluleListe(module, cle, f[cle], devise);
    let b: BesoinColonne;
    if (c && (estChampMontant(c.cle, c.type) || c.type === 'entier' || (c.type as string) === 'decimal')) {
      const e = extremes(fiches, cle);
      const l = plusLarge([texte({ [cle]: e.max }), texte({ [cle]: e.min })], m.cellule) + m.marge + JEU;
      b = { min: l, ideal: l, souple: false, marge: m.marge + JEU };
    } else if (c && j > 0 && celluleInsecable(c)) {
      // Dates and telephone numbers: the widest of the sample and of the longest value.
      const long = texteLePlusLong(valeursBrutes(fiches, cle));
      const l = Math.min(IDEAL_MAX, plusLarge(['00/00/0000', long, ...tirage.map(texte)], m.cellule)) + m.marge + JEU;
      b = { min: l, ideal: l, souple: false, marge: m.marge + JEU };
    } else if (c?.type === 'statut') {
      const valeurs = distinctes(fiches, cle);
      const marge = m.badgeMarge + m.marge + JEU;
      const ideal = plusLarge(valeurs, m.badge) + marge;
      const mot = valeurs.reduce((x, v) => Math.max(x, plusLongMot(v, m.badge)), 0) + marge;
      b = { min: Math.min(mot, ideal), ideal, souple: true, marge };
    } else {
      b = besoinTexte(tirage.map(texte), m, j === 0 ? { toutes: valeursBrutes(fiches, cle), exemple } : null);
    }
    besoins.push(avecEntete(b, c?.libelle ?? cle, '[Z-A]', m));
  });
  const actions = largeurTexte('Ouvrir', { taille: 14, graisse: 600 }) + 16 + (peutEcrire ? 36 : 0) + LARGE.marge + 5;
  besoins.push(fixe(Math.ceil(actions)));
  return besoins;
}

/** Needs of the phone table: check box, the three phone columns, the "⋮" button. */
export function besoinsTableTelephone(
  module: Module,
  colonnes: readonly ColonneListe[],
  fiches: readonly Valeurs[],
  devise: string,
): BesoinColonne[] {
  const m = TELEPHONE;
  const tirage = echantillon(fiches);
  const exemple = fiches.some((f) => f.est_exemple === true) ? 'EX' : null;
  const besoins: BesoinColonne[] = [fixe(LARGEUR_CASE_TELEPHONE)];
  colonnes.forEach((c, j) => {
    const texte = (f: Valeurs) => texteCelluleListe(module, c.cle, f[c.cle], devise);
    let b: BesoinColonne;
    if (c.estMontant || c.type === 'entier' || c.type === 'decimal') {
      const e = extremes(fiches, c.cle);
      let l = plusLarge([texte({ [c.cle]: e.max }), texte({ [c.cle]: e.min })], m.cellule);
      // The footer sums the shown rows: never more than the sum of all the amounts.
      if (c.estMontant) l = Math.max(l, largeurTexte(formaterMontantAffiche(e.sommeAbs, devise), m.pied));
      l += m.marge + JEU;
      b = { min: l, ideal: l, souple: false, marge: m.marge + JEU };
    } else if (j > 0 && celluleInsecable(c)) {
      const long = texteLePlusLong(valeursBrutes(fiches, c.cle));
      const l = Math.min(IDEAL_MAX, plusLarge(['00/00/0000', long, ...tirage.map(texte)], m.cellule)) + m.marge + JEU;
      b = { min: l, ideal: l, souple: false, marge: m.marge + JEU };
    } else if (c.type === 'statut') {
      const valeurs = distinctes(fiches, c.cle).map(statutCourt);
      const marge = m.badgeMarge + m.marge + JEU;
      const ideal = plusLarge(valeurs, m.badge) + marge;
      const mot = valeurs.reduce((x, v) => Math.max(x, plusLongMot(v, m.badge)), 0) + marge;
      b = { min: Math.min(mot, ideal), ideal, souple: true, marge };
    } else {
      b = besoinTexte(tirage.map(texte), m, j === 0 ? { toutes: valeursBrutes(fiches, c.cle), exemple } : null);
      if (j === 0) {
        // The footer's first cell: "Total (n)", on two lines if need be.
        const pied = plusLongMot(`Total (${fiches.length})`, m.pied) + m.marge + JEU;
        b = { ...b, min: Math.max(b.min, pied), ideal: Math.max(b.ideal, pied) };
      }
    }
    besoins.push(avecEntete(b, c.libelleCourt, '▼', m));
  });
  besoins.push(fixe(LARGEUR_POINTS));
  return besoins;
}
