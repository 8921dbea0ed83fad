// The welcome card shown once after an update.
import { ecrireLocal, lireLocal, retirerLocal } from '../commun/stockage';
import { comparerVersions } from '../commun/versions';

export const CLE_DERNIERE_VERSION = 'vestra-last-seen-app-version';
export const CLE_VERSION_ACCUEIL = 'vestra-post-update-welcome-version';

/** Storage used for the markers; tests pass their own. Reads and writes may throw. */
export interface StockageVersions {
  lire: (cle: string) => string | null;
  ecrire: (cle: string, valeur: string) => void;
  retirer: (cle: string) => void;
}

const stockageLocal: StockageVersions = {
  lire: (cle) => lireLocal(cle),
  ecrire: (cle, v) => {
    if (!ecrireLocal(cle, v)) throw new Error('stockage indisponible');
  },
  retirer: (cle) => retirerLocal(cle),
};

/**
 * Run once at start: the version whose welcome card should show, or null.
 * Any storage failure means no card.
 */
export function detecterApresMaj(versionCourante: string, stockage: StockageVersions = stockageLocal): string | null {
  try {
    if (stockage.lire(CLE_VERSION_ACCUEIL) === versionCourante) return versionCourante;
    const vue = stockage.lire(CLE_DERNIERE_VERSION);
    if (vue !== null && vue !== versionCourante && comparerVersions(versionCourante, vue) > 0) {
      stockage.ecrire(CLE_DERNIERE_VERSION, versionCourante);
      stockage.ecrire(CLE_VERSION_ACCUEIL, versionCourante);
      return versionCourante;
    }
    stockage.ecrire(CLE_DERNIERE_VERSION, versionCourante);
    return null;
  } catch {
    return null;
  }
}

/** Either button of the card: it will not show again for this version. */
export function fermerCarteMaj(versionCourante: string, stockage: StockageVersions = stockageLocal): void {
  try {
    stockage.retirer(CLE_VERSION_ACCUEIL);
    stockage.ecrire(CLE_DERNIERE_VERSION, versionCourante);
  } catch {
    /* storage unavailable: the card simply closes for this run */
  }
}
