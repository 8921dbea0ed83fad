// Asking the maker whether a newer certified version exists: the native host reads the
// manifest when there is one (its own allow-list and https), the page fetches it
// directly otherwise. Never run without the user's request.
import produit from '../../produit.json';
import { hotePresent, invoquer } from '../natif/pont';
import { comparerVersions } from '../commun/versions';
import { slugProduit, texte, verifierManifeste, type ManifesteMaj } from './manifeste';
import { noterVerification } from './rappel';

export const VERSION_ACTUELLE = produit.version;
export const CHEMINS_MANIFESTE = [
  '/wp-json/vestra/v2/update/manifest',
  '/index.php?rest_route=/vestra/v2/update/manifest',
] as const;
export const DELAI_MANIFESTE_MS = 12_000;

export const MSG_HORS_LIGNE =
  'Connexion Internet indisponible pour le moment. Vous pouvez continuer à travailler normalement sans Internet et réessayer plus tard.';
export const msgDejaDerniere = (v: string) => `Vous utilisez déjà la dernière version certifiée (${v}).`;
export const msgAJour = (v: string) =>
  `Votre application est à jour (version ${v}). Vos données restent 100 % hors ligne.`;
export const msgDisponible = (v: string) =>
  `Nouvelle version ${v} disponible et vérifiée. Vos fiches, vos comptes et vos réglages seront conservés pendant la mise à jour.`;

export interface ResultatVerificationMaj {
  ok: boolean;
  miseAJourDisponible: boolean;
  versionActuelle: string;
  derniereVersion: string;
  manifeste?: ManifesteMaj;
  message: string;
}

export { slugProduit };

export type PlateformeMaj = 'windows' | 'android';

/** The two manifest addresses, in the order they are tried. */
export function adressesManifeste(
  plateforme: PlateformeMaj,
  hote: string = produit.hoteMaj,
  version: string = VERSION_ACTUELLE,
): string[] {
  const requete = `app=${encodeURIComponent(slugProduit())}&current=${encodeURIComponent(version)}&platform=${encodeURIComponent(plateforme)}`;
  return CHEMINS_MANIFESTE.map((c) => `https://${hote}${c}${c.includes('?') ? '&' : '?'}${requete}`);
}

interface ReponseHttp {
  status: number;
  body: string;
}

async function parLHote(url: string): Promise<ReponseHttp | null> {
  try {
    const v = await invoquer('verifier_manifeste_maj_http', { url });
    const r = (typeof v === 'string' ? JSON.parse(v) : v) as { status?: unknown; body?: unknown } | null;
    const status = Number(r?.status);
    return Number.isFinite(status) && status > 0 ? { status, body: texte(r?.body) } : null;
  } catch {
    return null;
  }
}

async function directement(url: string): Promise<ReponseHttp | null> {
  const abandon = new AbortController();
  const minuterie = setTimeout(() => abandon.abort(), DELAI_MANIFESTE_MS);
  try {
    const r = await fetch(url, {
      method: 'GET',
      headers: { Accept: 'application/json' },
      cache: 'no-store',
      credentials: 'omit',
      signal: abandon.signal,
    });
    return { status: r.status, body: await r.text() };
  } catch {
    return null;
  } finally {
    clearTimeout(minuterie);
  }
}

export interface OptionsVerification {
  /** Public keys to verify against (the built-in ones by default). */
  cles?: readonly string[];
  maintenant?: () => number;
}

/** One check over both manifest addresses. Never throws. */
export async function verifierMiseAJour(options: OptionsVerification = {}): Promise<ResultatVerificationMaj> {
  const hote = hotePresent();
  const base = { versionActuelle: VERSION_ACTUELLE, derniereVersion: VERSION_ACTUELLE };
  for (const url of adressesManifeste(hote ? 'windows' : 'android')) {
    const reponse = (hote ? await parLHote(url) : null) ?? (await directement(url));
    if (!reponse || reponse.status < 200 || reponse.status > 299 || reponse.body.trim() === '') continue;
    let lu: unknown;
    try {
      lu = JSON.parse(reponse.body);
    } catch {
      continue;
    }
    noterVerification((options.maintenant ?? Date.now)());
    const m: ManifesteMaj = lu && typeof lu === 'object' && !Array.isArray(lu) ? (lu as ManifesteMaj) : {};
    const derniere = texte(m.latest_version).trim();
    if (m.ok !== true || !derniere) {
      const message = texte(m.message).trim();
      return { ok: true, miseAJourDisponible: false, ...base, message: message || msgDejaDerniere(VERSION_ACTUELLE) };
    }
    if (comparerVersions(derniere, VERSION_ACTUELLE) <= 0) {
      return {
        ok: true,
        miseAJourDisponible: false,
        ...base,
        derniereVersion: derniere,
        message: msgAJour(VERSION_ACTUELLE),
      };
    }
    const verdict = verifierManifeste(m, options.cles);
    if (!verdict.valide) {
      return { ok: false, miseAJourDisponible: false, ...base, derniereVersion: derniere, message: verdict.raison };
    }
    return {
      ok: true,
      miseAJourDisponible: true,
      ...base,
      derniereVersion: derniere,
      manifeste: m,
      message: msgDisponible(derniere),
    };
  }
  return { ok: false, miseAJourDisponible: false, ...base, message: MSG_HORS_LIGNE };
}
