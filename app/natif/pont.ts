// Page side of the native command bridge. The bridge is looked for on every call:
// 1. the desktop window's injected invoke function (window.__VESTRA_PONT__);
// 2. the headless host's loopback HTTP bridge, when the page was opened on this
//    computer's loopback from the address it printed (the secret travels in the
//    "#pont=" fragment once, then lives in session storage only);
// 3. none: callers use the browser's own means (download, new window, default state).
import { ecrireSession, lireSession } from '../commun/stockage';

export interface Pont {
  invoquer(commande: string, args?: Record<string, unknown>): Promise<unknown>;
}

export type Plateforme = 'android' | 'windows' | 'web';

export const CLE_SECRET_PONT = 'vestra-pont-secret';
export const CHEMIN_PONT = '/__pont__';
const FORME_SECRET = /^[0-9a-f]{64}$/;

interface FenetreAvecPonts {
  __VESTRA_PONT__?: { invoquer?: unknown };
  VestraNative?: unknown;
  location?: Location;
  history?: History;
}

const globale = () => globalThis as unknown as FenetreAvecPonts;

// The headless host only ever serves the page on this computer's loopback: a page
// served by the LAN team server (or anywhere else) has no native bridge behind it.
const HOTES_BOUCLE = new Set(['127.0.0.1', 'localhost', '[::1]']);
const surBoucleLocale = (l: Location) => HOTES_BOUCLE.has(l.hostname);

/**
 * Takes the headless bridge's secret out of the address ("#pont=<hex>"), keeps it in
 * session storage and removes it from the address bar and history entry.
 */
export function capturerSecretPont(): void {
  const { location, history } = globale();
  if (!location || !location.hash) return;
  const morceaux = location.hash.slice(1).split('&');
  const reste: string[] = [];
  let trouve = false;
  for (const m of morceaux) {
    if (m.startsWith('pont=')) {
      const secret = m.slice(5);
      if (FORME_SECRET.test(secret) && surBoucleLocale(location)) ecrireSession(CLE_SECRET_PONT, secret);
      trouve = true;
    } else if (m) {
      reste.push(m);
    }
  }
  if (!trouve) return;
  const adresse = location.pathname + location.search + (reste.length ? `#${reste.join('&')}` : '');
  try {
    history?.replaceState(history.state, '', adresse);
  } catch {
    /* an address that cannot be rewritten keeps its fragment; the secret is stored anyway */
  }
}

function texteErreur(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

function pontFenetre(): Pont | null {
  const p = globale().__VESTRA_PONT__;
  if (!p || typeof p.invoquer !== 'function') return null;
  const invoquer = p.invoquer as (c: string, a: Record<string, unknown>) => Promise<unknown>;
  return {
    async invoquer(commande, args = {}) {
      try {
        return await invoquer(commande, args);
      } catch (e) {
        throw new Error(texteErreur(e), { cause: e });
      }
    },
  };
}

function pontHttp(): Pont | null {
  const { location } = globale();
  if (!location || (location.protocol !== 'http:' && location.protocol !== 'https:') || !surBoucleLocale(location))
    return null;
  capturerSecretPont();
  const secret = lireSession(CLE_SECRET_PONT);
  if (!secret || !FORME_SECRET.test(secret)) return null;
  return {
    async invoquer(commande, args = {}) {
      let reponse: Response;
      try {
        reponse = await fetch(CHEMIN_PONT, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${secret}` },
          body: JSON.stringify({ commande, args }),
          cache: 'no-store',
          credentials: 'omit',
        });
      } catch (e) {
        throw new Error(`Hôte natif injoignable : ${texteErreur(e)}`, { cause: e });
      }
      let corps: { ok?: unknown; valeur?: unknown; erreur?: unknown };
      try {
        corps = await reponse.json();
      } catch {
        throw new Error(`Réponse illisible de l'hôte natif (HTTP ${reponse.status})`);
      }
      if (corps.ok === true) return corps.valeur ?? null;
      throw new Error(
        typeof corps.erreur === 'string' ? corps.erreur : `Erreur de l'hôte natif (HTTP ${reponse.status})`,
      );
    },
  };
}

/** The bridge available right now, or null in an ordinary browser. */
export function trouverPont(): Pont | null {
  return pontFenetre() ?? pontHttp();
}

/** True when native commands can be called (desktop window or headless host). */
export function hotePresent(): boolean {
  return trouverPont() !== null;
}

export function plateforme(): Plateforme {
  if (globale().VestraNative) return 'android';
  return hotePresent() ? 'windows' : 'web';
}

/** Calls a native command; fails with the command's French error text. */
export async function invoquer(commande: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const pont = trouverPont();
  if (!pont) throw new Error(`Commande native « ${commande} » indisponible : aucun hôte natif`);
  return pont.invoquer(commande, args);
}
