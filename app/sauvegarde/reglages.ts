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

/** After this long without a backup, the dashboard and Settings warn. */
export const ALERTE_SAUVEGARDE_MS = 7 * 86_400_000;

/**
 * The dashboard's line about backups: the last one's date, and a warning when the
 * last one is older than a week (or there never was one) while there is data to lose.
 */
export function resumeSauvegarde(
  r: ReglagesSauvegarde,
  maintenant: number,
  donnees: boolean,
): { texte: string; alerte: boolean } {
  const alerte = donnees && maintenant - r.derniereMs > ALERTE_SAUVEGARDE_MS;
  if (r.derniereMs <= 0)
    return {
      texte: alerte
        ? 'Aucune sauvegarde de vos données : exportez une sauvegarde chiffrée sur une clé USB (Paramètres).'
        : 'Aucune sauvegarde enregistrée sur cet ordinateur.',
      alerte,
    };
  const date = new Date(r.derniereMs).toLocaleString('fr-FR', { dateStyle: 'short', timeStyle: 'short' });
  return {
    texte: alerte
      ? `Dernière sauvegarde le ${date}, il y a plus de 7 jours : exportez une sauvegarde chiffrée sur une clé USB (Paramètres).`
      : `Dernière sauvegarde le ${date}.`,
    alerte,
  };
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
