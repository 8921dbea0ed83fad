// Per-module alignment and spacing of table cells, shared by the list on screen, the
// preview, the PDF and the printed page. Kept on this device only.
import { ecrireLocalJson, lireLocalJson } from '../commun/stockage';
import type { TypeChamp } from '../donnees/types';

export type AlignH = 'left' | 'center' | 'right';
export type AlignV = 'top' | 'middle' | 'bottom';
export type Densite = 'compact' | 'normal' | 'confort';

export interface Surcharge {
  h?: AlignH;
  v?: AlignV;
  pad?: Densite;
}

export interface AlignementEffectif {
  h: AlignH;
  v: AlignV;
  pad: Densite;
}

export interface PreferencesAlignement {
  densiteGlobale: Densite;
  colonnes: Record<string, Surcharge>;
  cellules: Record<string, Surcharge>;
}

export const CLE_ALIGNEMENT = 'vestra-table-align-v1';
export const LIGNE_ENTETE = '__header__';

const VALEURS_H: readonly AlignH[] = ['left', 'center', 'right'];
const VALEURS_V: readonly AlignV[] = ['top', 'middle', 'bottom'];
const DENSITES: readonly Densite[] = ['compact', 'normal', 'confort'];

/** Cell margins in CSS pixels (vertical, horizontal). */
export const MARGES_ECRAN: Record<Densite, { v: number; h: number }> = {
  compact: { v: 6, h: 9 },
  normal: { v: 10, h: 12 },
  confort: { v: 14, h: 16 },
};
/** Cell margins of the PDF in points (horizontal, vertical). */
export const MARGES_PDF: Record<Densite, { h: number; v: number }> = {
  compact: { h: 3.5, v: 3 },
  normal: { h: 5, v: 4.8 },
  confort: { h: 7.5, v: 7.2 },
};

export const preferencesVides = (): PreferencesAlignement => ({ densiteGlobale: 'normal', colonnes: {}, cellules: {} });

export const cleCellule = (idLigne: string, cle: string) => `${idLigne}::${cle}`;

const estObjet = (x: unknown): x is Record<string, unknown> => !!x && typeof x === 'object' && !Array.isArray(x);

function nettoyerSurcharge(x: unknown): Surcharge | null {
  if (!estObjet(x)) return null;
  const s: Surcharge = {};
  if (VALEURS_H.includes(x.h as AlignH)) s.h = x.h as AlignH;
  if (VALEURS_V.includes(x.v as AlignV)) s.v = x.v as AlignV;
  if (DENSITES.includes(x.pad as Densite)) s.pad = x.pad as Densite;
  return Object.keys(s).length > 0 ? s : null;
}

function nettoyerTable(x: unknown): Record<string, Surcharge> {
  const sortie: Record<string, Surcharge> = {};
  if (!estObjet(x)) return sortie;
  for (const [cle, valeur] of Object.entries(x)) {
    const s = nettoyerSurcharge(valeur);
    if (s) sortie[cle] = s;
  }
  return sortie;
}

/** Keeps only known values: anything else stored (by an older version or by hand) is dropped. */
export function nettoyerPreferences(x: unknown): PreferencesAlignement {
  if (!estObjet(x)) return preferencesVides();
  return {
    densiteGlobale: DENSITES.includes(x.densiteGlobale as Densite) ? (x.densiteGlobale as Densite) : 'normal',
    colonnes: nettoyerTable(x.colonnes),
    cellules: nettoyerTable(x.cellules),
  };
}

function lireTout(): Record<string, unknown> {
  const brut = lireLocalJson(CLE_ALIGNEMENT);
  return estObjet(brut) ? brut : {};
}

export function lirePreferencesAlignement(moduleId: string): PreferencesAlignement {
  const tout = lireTout();
  return nettoyerPreferences(Object.prototype.hasOwnProperty.call(tout, moduleId) ? tout[moduleId] : null);
}

function stocker(moduleId: string, prefs: PreferencesAlignement): PreferencesAlignement {
  const tout = lireTout();
  tout[moduleId] = prefs;
  ecrireLocalJson(CLE_ALIGNEMENT, tout);
  return prefs;
}

export function definirDensite(moduleId: string, densite: Densite): PreferencesAlignement {
  const prefs = lirePreferencesAlignement(moduleId);
  return stocker(moduleId, { ...prefs, densiteGlobale: DENSITES.includes(densite) ? densite : 'normal' });
}

export function fusionnerColonne(moduleId: string, cle: string, surcharge: Surcharge): PreferencesAlignement {
  const prefs = lirePreferencesAlignement(moduleId);
  const fusion = nettoyerSurcharge({ ...prefs.colonnes[cle], ...surcharge });
  const colonnes = { ...prefs.colonnes };
  if (fusion) colonnes[cle] = fusion;
  else delete colonnes[cle];
  return stocker(moduleId, { ...prefs, colonnes });
}

export function fusionnerCellule(
  moduleId: string,
  idLigne: string,
  cle: string,
  surcharge: Surcharge,
): PreferencesAlignement {
  const prefs = lirePreferencesAlignement(moduleId);
  const k = cleCellule(idLigne, cle);
  const fusion = nettoyerSurcharge({ ...prefs.cellules[k], ...surcharge });
  const cellules = { ...prefs.cellules };
  if (fusion) cellules[k] = fusion;
  else delete cellules[k];
  return stocker(moduleId, { ...prefs, cellules });
}

export function reinitialiserAlignement(moduleId: string): PreferencesAlignement {
  return stocker(moduleId, preferencesVides());
}

export function compterSurcharges(prefs: PreferencesAlignement): number {
  return (
    Object.keys(prefs.cellules).length +
    Object.keys(prefs.colonnes).length +
    (prefs.densiteGlobale !== 'normal' ? 1 : 0)
  );
}

const contientUn = (texte: string, mots: readonly string[]) => mots.some((m) => texte.includes(m));

const MOTS_CALCULE = [
  'total',
  'reste',
  'valeur',
  'montant',
  'cout',
  'recette',
  'solde',
  'net',
  'brut',
  'prix',
  'part',
  'ecart',
  'arriere',
  'avance',
  'moyenne',
  'note',
  'taux',
  'qte',
  'quantite',
  'nb',
  'nombre',
];
const MOTS_DROITE = [
  'montant',
  'prix',
  'total',
  'reste',
  'solde',
  'tarif',
  'cout',
  'recette',
  'salaire',
  'frais',
  'ecolage',
  'acompte',
  'versement',
  'qte',
  'quantite',
  'moyenne',
];
const DEBUTS_CENTRE = [
  'code',
  'ref',
  'reference',
  'numero',
  'num',
  'matricule',
  'immatriculation',
  'prefixe',
  'identifiant',
];

/** Numbers to the right, dates, statuses and references centred, text to the left. */
export function alignementParDefaut(cle: string, type: TypeChamp | string | undefined): AlignH {
  const k = String(cle ?? '').toLowerCase();
  if (type === 'montant' || type === 'decimal' || type === 'entier') return 'right';
  if (type === 'calcule' ? contientUn(k, MOTS_CALCULE) : contientUn(k, MOTS_DROITE)) return 'right';
  if (type === 'date' || type === 'statut') return 'center';
  if (DEBUTS_CENTRE.some((d) => k.startsWith(d)) || /^id(?![a-z0-9])/.test(k)) return 'center';
  if (contientUn(k, ['date', 'statut', 'etat'])) return 'center';
  return 'left';
}

/** What a column's cells get when they have no override of their own. */
export function alignementColonne(
  prefs: PreferencesAlignement | null | undefined,
  cle: string,
  type: TypeChamp | string | undefined,
): AlignementEffectif {
  const colonne = prefs?.colonnes[cle];
  return {
    h: colonne?.h ?? alignementParDefaut(cle, type),
    v: colonne?.v ?? 'middle',
    pad: colonne?.pad ?? prefs?.densiteGlobale ?? 'normal',
  };
}

/** Cell override, else column override, else the defaults. */
export function alignementCellule(
  prefs: PreferencesAlignement | null | undefined,
  idLigne: string,
  cle: string,
  type: TypeChamp | string | undefined,
): AlignementEffectif {
  const cellule = prefs?.cellules[cleCellule(idLigne, cle)];
  const colonne = prefs?.colonnes[cle];
  return {
    h: cellule?.h ?? colonne?.h ?? alignementParDefaut(cle, type),
    v: cellule?.v ?? colonne?.v ?? 'middle',
    pad: cellule?.pad ?? colonne?.pad ?? prefs?.densiteGlobale ?? 'normal',
  };
}

/**
 * The widest horizontal margins (both sides, CSS px) any cell of a column gets on screen:
 * the column's own, its heading's and every cell override's. The list sizes the column
 * so that no cell's content is clipped.
 */
export function margesHorizontalesColonne(
  prefs: PreferencesAlignement | null | undefined,
  cle: string,
  type: TypeChamp | string | undefined,
): number {
  const pads: Densite[] = [
    alignementColonne(prefs, cle, type).pad,
    alignementCellule(prefs, LIGNE_ENTETE, cle, type).pad,
  ];
  const fin = `::${cle}`;
  for (const [k, s] of Object.entries(prefs?.cellules ?? {})) if (k.endsWith(fin) && s.pad) pads.push(s.pad);
  return 2 * Math.max(...pads.map((p) => MARGES_ECRAN[p].h));
}

/** Vertical margin (CSS px, each side) of one cell on screen. */
export function margeVerticaleCellule(
  prefs: PreferencesAlignement | null | undefined,
  idLigne: string,
  cle: string,
  type: TypeChamp | string | undefined,
): number {
  return MARGES_ECRAN[alignementCellule(prefs, idLigne, cle, type).pad].v;
}
