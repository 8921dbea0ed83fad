// Session rules of the principal device: which account a start opens, the lock
// reasons, the inactivity and background delays, and the lock-screen checks.
import type { Compte } from './compte';

export const CLE_SESSION = 'vestra-session-uid';
export const DELAI_VERROU_PRINCIPAL = 900000;
export const DELAI_SESSION_SECONDAIRE = 300000;
export const PERIODE_CONTROLE = 15000;

export const RAISON_DEMARRAGE = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';
export const RAISON_MANUELLE = 'Session verrouillée manuellement.';
export const RAISON_INACTIVITE = "Verrouillage automatique après 15 minutes d'inactivité.";
export const RAISON_ARRIERE_PLAN = 'Verrouillage automatique après 15 minutes en arrière-plan.';
export const RAISON_PAR_DEFAUT = 'Session verrouillée — Déverrouillage local par PIN';

export interface EtatSessionDemarrage {
  compte: Compte | null;
  verrouille: boolean;
  raison: string;
}

/** At start: the session marker reopens an existing active account; anything else locks. */
export function sessionAuDemarrage(comptes: Compte[], marqueur: string | null): EtatSessionDemarrage {
  if (comptes.length === 0) return { compte: null, verrouille: false, raison: '' };
  const marque = marqueur ? comptes.find((c) => c.id === marqueur) : undefined;
  if (marque && marque.actif === true) return { compte: marque, verrouille: false, raison: '' };
  return { compte: comptes[0], verrouille: true, raison: RAISON_DEMARRAGE };
}

/** True once the delay without input (or in the background) is reached. */
export function delaiEcoule(maintenant: number, depuis: number, delai: number): boolean {
  return maintenant - depuis >= delai;
}

/** Only digits, at most six: what the PIN fields keep of what is typed. */
export function nettoyerPin(saisie: string): string {
  return saisie.replace(/\D+/g, '').slice(0, 6);
}

/** Active accounts for the lock-screen list: the owner first, then by identifier. */
export function comptesProposes(comptes: Compte[]): Compte[] {
  const actifs = comptes.filter((c) => c.actif === true);
  return actifs.sort((a, b) => {
    const pa = a.role === 'proprietaire' ? 0 : 1;
    const pb = b.role === 'proprietaire' ? 0 : 1;
    if (pa !== pb) return pa - pb;
    return String(a.identifiant).localeCompare(String(b.identifiant), 'fr', { sensitivity: 'base' });
  });
}

/** The identifier the lock screen starts with. */
export function identifiantInitial(comptes: Compte[]): string {
  const proposes = comptesProposes(comptes);
  return proposes[0]?.identifiant ?? comptes[0]?.identifiant ?? '';
}

/** Status line under the PIN dots. */
export function statutPin(chiffres: number, verification: boolean, pinErrone: boolean): string {
  if (verification) return 'Vérification sécurisée…';
  if (pinErrone) return 'Code PIN erroné — saisissez vos 6 chiffres';
  if (chiffres <= 0) return 'Saisissez vos 6 chiffres';
  if (chiffres < 6) return `Saisie en cours : ${chiffres} / 6 chiffres`;
  return '6 / 6 chiffres saisis — prêt à déverrouiller';
}

export type ResultatDeverrouillage = { ok: true; compte: Compte } | { ok: false; message: string; pinErrone: boolean };

/**
 * Checks an unlock attempt. `hacher` derives the digest of the typed PIN with the
 * account's salt; it is called at most once, after every cheaper check passed.
 */
export async function verifierDeverrouillage(
  identifiant: string,
  pin: string,
  comptes: Compte[],
  hacher: (pin: string, selHex: string) => Promise<string>,
): Promise<ResultatDeverrouillage> {
  const cherche = identifiant.trim().toLowerCase();
  if (!cherche) return { ok: false, message: 'Sélectionnez ou saisissez votre identifiant.', pinErrone: false };
  if (!/^\d{6}$/.test(pin))
    return { ok: false, message: 'Saisissez votre code PIN personnel à 6 chiffres.', pinErrone: false };
  const compte = comptes.find((c) => String(c.identifiant ?? '').toLowerCase() === cherche);
  if (!compte) return { ok: false, message: 'Identifiant introuvable sur cet appareil.', pinErrone: false };
  if (compte.actif !== true)
    return { ok: false, message: 'Ce compte a été révoqué par le Propriétaire.', pinErrone: false };
  const sel = typeof compte.sel_hex === 'string' ? compte.sel_hex : '';
  const attendu = typeof compte.pin_hash_hex === 'string' ? compte.pin_hash_hex : '';
  // An account without salt or digest can never be opened.
  const calcule = sel && attendu ? await hacher(pin, sel) : '';
  if (!attendu || calcule !== attendu) {
    return { ok: false, message: 'Code PIN incorrect. Veuillez réessayer.', pinErrone: true };
  }
  return { ok: true, compte };
}
