// The reminder dot of the updates entries: due when no check was made for 30 days
// (counted from the first start that looked, when no check was ever made).
import { ecrireLocal, lireLocal } from '../commun/stockage';

export const CLE_DERNIERE_VERIFICATION = 'vestra-last-update-check-ms';
export const CLE_ANCRE_RAPPEL = 'vestra-update-anchor-init-ms';
export const DELAI_RAPPEL_MS = 2_592_000_000;

/** Storage used by the reminder; tests pass their own. Reads and writes may throw. */
export interface StockageRappel {
  lire: (cle: string) => string | null;
  ecrire: (cle: string, valeur: string) => void;
}

const stockageLocal: StockageRappel = {
  lire: lireLocal,
  ecrire: (cle, valeur) => {
    if (!ecrireLocal(cle, valeur)) throw new Error('stockage indisponible');
  },
};

const positif = (t: string | null): number | null => {
  const n = t === null || t.trim() === '' ? NaN : Number(t);
  return Number.isFinite(n) && n > 0 ? n : null;
};

/** Whether the dot shows; run once when the application starts. Any storage failure: not due. */
export function rappelMiseAJourDu(maintenant: number, stockage: StockageRappel = stockageLocal): boolean {
  try {
    const derniere = positif(stockage.lire(CLE_DERNIERE_VERIFICATION));
    if (derniere !== null) return maintenant - derniere > DELAI_RAPPEL_MS;
    const ancre = stockage.lire(CLE_ANCRE_RAPPEL);
    if (ancre === null || ancre === '') {
      stockage.ecrire(CLE_ANCRE_RAPPEL, String(maintenant));
      return false;
    }
    const debut = positif(ancre);
    return debut !== null && maintenant - debut > DELAI_RAPPEL_MS;
  } catch {
    return false;
  }
}

/** Time of the last manifest read, or null. */
export function derniereVerification(stockage: StockageRappel = stockageLocal): number | null {
  try {
    return positif(stockage.lire(CLE_DERNIERE_VERIFICATION));
  } catch {
    return null;
  }
}

export function noterVerification(maintenant: number, stockage: StockageRappel = stockageLocal): void {
  try {
    stockage.ecrire(CLE_DERNIERE_VERIFICATION, String(maintenant));
  } catch {
    /* not fatal: the reminder may show again */
  }
}
