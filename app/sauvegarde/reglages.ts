// The automatic backups' settings of this computer, in local storage (never in the
// store they protect): on or off, the chosen folder, and when the last one was written.
import { ecrireLocalJson, lireLocalJson } from '../commun/stockage';

export const CLE_REGLAGES_SAUVEGARDE = 'vestra-sauvegarde-auto-v1';

export interface ReglagesSauvegarde {
  actif: boolean;
  /** The owner's chosen folder (a USB key); empty for the default one. */
  dossier: string;
  /** When the last backup file (automatic or manual) was written, ms since 1970; 0 for never. */
  derniereMs: number;
  /** The journal's head at the last automatic backup: nothing changed since when it is equal. */
  empreinteDerniere: string;
}

const DEFAUT: ReglagesSauvegarde = { actif: false, dossier: '', derniereMs: 0, empreinteDerniere: '' };

export function lireReglagesSauvegarde(): ReglagesSauvegarde {
  const lu = lireLocalJson<Partial<ReglagesSauvegarde>>(CLE_REGLAGES_SAUVEGARDE);
  if (!lu || typeof lu !== 'object') return { ...DEFAUT };
  return {
    actif: lu.actif === true,
    dossier: typeof lu.dossier === 'string' ? lu.dossier : '',
    derniereMs: typeof lu.derniereMs === 'number' && Number.isFinite(lu.derniereMs) ? lu.derniereMs : 0,
    empreinteDerniere: typeof lu.empreinteDerniere === 'string' ? lu.empreinteDerniere : '',
  };
}

export function ecrireReglagesSauvegarde(modif: Partial<ReglagesSauvegarde>): ReglagesSauvegarde {
  const r = { ...lireReglagesSauvegarde(), ...modif };
  ecrireLocalJson(CLE_REGLAGES_SAUVEGARDE, r);
  return r;
}
