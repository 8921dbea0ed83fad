// What a team device keeps: its session token (this window only), the secondary-mode
// flag, the principal's address, the reconnection record and the offline queue.
// Storage failures are ignored: a read that fails reads as absent.
import {
  ecrireLocal,
  ecrireLocalJson,
  ecrireSession,
  lireLocal,
  lireLocalJson,
  lireSession,
  retirerLocal,
  retirerSession,
} from '../commun/stockage';

export const CLE_JETON = 'vestra-wifi-secondary-token';
export const CLE_MODE = 'vestra-wifi-mode-secondaire';
export const CLE_PRINCIPAL = 'vestra-wifi-master-url';
export const CLE_RECONNEXION = 'vestra-wifi-reconnect-v2';
export const CLE_FILE = 'vestra-wifi-offline-queue';

export interface Reconnexion {
  identifiant: string;
  reconnect_secret: string;
  master_url: string;
}

const sansBarresFinales = (url: string) => url.replace(/\/+$/, '');

export const lireJeton = () => lireSession(CLE_JETON);
export const ecrireJeton = (jeton: string) => ecrireSession(CLE_JETON, jeton);
export const retirerJeton = () => retirerSession(CLE_JETON);

export const lireAdressePrincipal = () => lireLocal(CLE_PRINCIPAL) || '';
export const ecrireAdressePrincipal = (url: string) => ecrireLocal(CLE_PRINCIPAL, sansBarresFinales(url));

/** The record, when both its identifier and its secret are non-empty texts. */
export function lireReconnexion(): Reconnexion | null {
  const r = lireLocalJson<Record<string, unknown>>(CLE_RECONNEXION);
  if (!r || typeof r !== 'object') return null;
  if (typeof r.identifiant !== 'string' || !r.identifiant) return null;
  if (typeof r.reconnect_secret !== 'string' || !r.reconnect_secret) return null;
  return {
    identifiant: r.identifiant,
    reconnect_secret: r.reconnect_secret,
    master_url: typeof r.master_url === 'string' ? r.master_url : '',
  };
}

/** Storing a record also remembers the secondary mode and the principal's address. */
export function ecrireReconnexion(r: Reconnexion): void {
  ecrireLocalJson(CLE_RECONNEXION, r);
  ecrireLocal(CLE_MODE, '1');
  if (r.master_url) ecrireAdressePrincipal(r.master_url);
}

export const retirerReconnexion = () => retirerLocal(CLE_RECONNEXION);

export const modeMemorise = () => lireLocal(CLE_MODE) === '1' || lireReconnexion() !== null;

export function entrerModeSecondaire(): void {
  ecrireLocal(CLE_MODE, '1');
}

export function quitterModeSecondaire(): void {
  retirerLocal(CLE_MODE);
  retirerLocal(CLE_RECONNEXION);
  retirerLocal(CLE_PRINCIPAL);
  retirerSession(CLE_JETON);
}
