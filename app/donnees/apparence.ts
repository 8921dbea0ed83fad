// Theme and form-field display preferences, kept per device in local storage.
import { ecrireLocal, ecrireLocalJson, lireLocal } from '../commun/stockage';

export type Theme = 'clair' | 'sombre';
export const CLE_THEME = 'vestra-theme';

export function lireTheme(compteId?: string): Theme {
  const general = lireLocal(CLE_THEME);
  if (general === 'sombre' || general === 'clair') return general;
  if (compteId) {
    const parCompte = lireLocal(`${CLE_THEME}-${compteId}`);
    if (parCompte === 'sombre' || parCompte === 'clair') return parCompte;
  }
  return 'clair';
}

export function appliquerTheme(theme: Theme, compteId?: string): void {
  if (typeof document !== 'undefined') document.documentElement.setAttribute('data-theme', theme);
  ecrireLocal(CLE_THEME, theme);
  if (compteId) ecrireLocal(`${CLE_THEME}-${compteId}`, theme);
}

export interface Affichage {
  hauteurChampPx: number;
  espacementLibellePx: number;
}

interface AffichageStocke extends Affichage {
  personnaliseParUtilisateur: boolean;
  versionSchema: 2;
}

export const CLE_AFFICHAGE = 'vestra-form-affichage';
export const CLE_AFFICHAGE_TELEPHONE = 'vestra-form-affichage-android';
const DEFAUT: Affichage = { hauteurChampPx: 44, espacementLibellePx: 8 };
const DEFAUT_TELEPHONE: Affichage = { hauteurChampPx: 40, espacementLibellePx: 2 };
const HAUTEUR = [40, 56] as const;
const ECART = [2, 16] as const;

// Phone mode is decided by the shell from the window size; preferences follow it.
let modeTelephone = false;
export function definirModeTelephone(telephone: boolean): void {
  modeTelephone = telephone;
}
export function estModeTelephone(): boolean {
  return modeTelephone;
}

const borner = (v: number, [min, max]: readonly [number, number]) => Math.min(max, Math.max(min, v));

function lireNombre(v: unknown, defaut: number, bornes: readonly [number, number]): number {
  const n = Number(v);
  return borner(!n || Number.isNaN(n) ? defaut : n, bornes);
}

function cleMode(telephone: boolean) {
  return telephone
    ? { cle: CLE_AFFICHAGE_TELEPHONE, defaut: DEFAUT_TELEPHONE }
    : { cle: CLE_AFFICHAGE, defaut: DEFAUT };
}

function texteStocke(cle: string, compteId?: string): string | null {
  if (compteId) {
    const parCompte = lireLocal(`${cle}-${compteId}`);
    if (parCompte !== null) return parCompte;
  }
  return lireLocal(cle);
}

function ecrireAffichage(cle: string, valeur: AffichageStocke, compteId?: string): void {
  ecrireLocalJson(cle, valeur);
  if (compteId) ecrireLocalJson(`${cle}-${compteId}`, valeur);
}

export function lireAffichage(compteId?: string, telephone: boolean = modeTelephone): Affichage {
  const { cle, defaut } = cleMode(telephone);
  try {
    const texte = texteStocke(cle, compteId);
    if (texte === null) return { ...defaut };
    const stocke = JSON.parse(texte) as Partial<AffichageStocke> | null;
    const resultat: Affichage = {
      hauteurChampPx: lireNombre(stocke?.hauteurChampPx, defaut.hauteurChampPx, HAUTEUR),
      espacementLibellePx: lireNombre(stocke?.espacementLibellePx, defaut.espacementLibellePx, ECART),
    };
    // The desktop defaults carried over to a phone are too tall there: take the phone's.
    if (
      telephone &&
      stocke?.personnaliseParUtilisateur !== true &&
      resultat.hauteurChampPx === DEFAUT.hauteurChampPx &&
      resultat.espacementLibellePx === DEFAUT.espacementLibellePx
    ) {
      ecrireAffichage(cle, { ...DEFAUT_TELEPHONE, personnaliseParUtilisateur: false, versionSchema: 2 }, compteId);
      return { ...DEFAUT_TELEPHONE };
    }
    return resultat;
  } catch {
    return { ...defaut };
  }
}

export const BORNES_HAUTEUR = HAUTEUR;
export const BORNES_ECART = ECART;

/** The defaults of phone mode or of the other layouts. */
export const affichageParDefaut = (telephone: boolean = modeTelephone): Affichage => ({ ...cleMode(telephone).defaut });

/**
 * Applies and stores the preferences. `personnalise` says whether the user chose them
 * (a slider moved: true; a reset: false); left out, the stored flag is kept.
 */
export function appliquerAffichage(
  prefs: Affichage,
  compteId?: string,
  telephone: boolean = modeTelephone,
  personnalise?: boolean,
): Affichage {
  const { cle } = cleMode(telephone);
  const valeurs: Affichage = {
    hauteurChampPx: borner(Number(prefs.hauteurChampPx) || HAUTEUR[0], HAUTEUR),
    espacementLibellePx: borner(Number(prefs.espacementLibellePx) || ECART[0], ECART),
  };
  if (typeof document !== 'undefined') {
    const style = document.documentElement.style;
    style.setProperty('--vestra-field-height', `${valeurs.hauteurChampPx}px`);
    style.setProperty('--vestra-label-gap', `${valeurs.espacementLibellePx}px`);
  }
  let choisi = personnalise;
  if (choisi === undefined) {
    try {
      const stocke = JSON.parse(texteStocke(cle, compteId) ?? 'null') as Partial<AffichageStocke> | null;
      choisi = stocke?.personnaliseParUtilisateur === true;
    } catch {
      choisi = false;
    }
  }
  ecrireAffichage(cle, { ...valeurs, personnaliseParUtilisateur: choisi, versionSchema: 2 }, compteId);
  return valeurs;
}
