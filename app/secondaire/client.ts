// Calls of a team device to the principal's LAN team server. Passwords and PINs leave
// this device only as digests made with the salt the principal handed out.
import produit from '../../produit.json';
import { hacherSecret, hexAleatoire } from '../comptes/identifiants';
import { hotePresent, invoquer } from '../natif/pont';
import { lireIndices } from './indices';
import { MSG_NON_GARDEE } from './regles';
import {
  ecrireAdressePrincipal,
  ecrireJeton,
  ecrireReconnexion,
  lireAdressePrincipal,
  lireReconnexion,
  retirerJeton,
  retirerReconnexion,
} from './stockage';

export type ObjetJson = Record<string, unknown>;

export const MSG_AUCUN_PRINCIPAL =
  'Aucun poste patron détecté : connectez-vous au même Wi-Fi ou au partage de connexion du patron puis réessayez.';
export const MSG_REVOQUE =
  'Votre session a été révoquée par le patron : demandez-lui une nouvelle invitation si besoin.';
const MSG_HORS_RESEAU = 'Hors du réseau.';

/** The device's kind, from the browser's own description. */
export function libelleAppareil(agent: string = typeof navigator !== 'undefined' ? navigator.userAgent : ''): string {
  if (/android/i.test(agent)) return 'Téléphone Android';
  if (/iPhone|iPad|iOS/.test(agent)) return 'iPhone / iPad';
  if (/Windows/.test(agent)) return 'Ordinateur Windows';
  if (/Mac/.test(agent)) return 'Ordinateur Mac';
  return 'Appareil collaborateur';
}

/** An endpoint's address: on the page's own origin when the principal served it. */
export function cheminApi(chemin: string): string {
  if (lireIndices().serviParPrincipal) return chemin;
  const base = lireAdressePrincipal();
  return base ? `${base}${chemin}` : chemin;
}

interface Reception {
  statut: number;
  type: string;
  corps: ObjetJson | null;
  entetes: Headers;
}

async function recevoir(url: string, init: RequestInit = {}, delaiMs?: number): Promise<Reception> {
  const abandon = delaiMs ? new AbortController() : null;
  const minuterie = abandon ? setTimeout(() => abandon.abort(), delaiMs) : undefined;
  try {
    const r = await fetch(url, { cache: 'no-store', ...init, signal: abandon?.signal });
    let corps: ObjetJson | null = null;
    if (r.status !== 304) {
      try {
        const j: unknown = await r.json();
        corps = j && typeof j === 'object' && !Array.isArray(j) ? (j as ObjetJson) : null;
      } catch {
        corps = null;
      }
    }
    return { statut: r.status, type: r.headers.get('content-type') ?? '', corps, entetes: r.headers };
  } finally {
    clearTimeout(minuterie);
  }
}

const json = (corps: unknown): RequestInit => ({
  method: 'POST',
  headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
  body: JSON.stringify(corps),
});
const texte = (v: unknown) => (typeof v === 'string' ? v : '');

/** Where the principal is: the page's own server, the remembered address, or discovery. */
export async function localiserPrincipal(code: string): Promise<boolean> {
  if (lireIndices().serviParPrincipal) return true;
  const base = lireAdressePrincipal();
  if (base) {
    try {
      const r = await recevoir(`${base}/api/wifi/info`, { headers: { Accept: 'application/json' } }, 900);
      if (r.statut >= 200 && r.statut < 300) return true;
    } catch {
      /* try the page's own origin */
    }
  }
  try {
    const r = await recevoir('/api/wifi/info', { headers: { Accept: 'application/json' } });
    if (r.statut >= 200 && r.statut < 300 && r.type.includes('application/json')) return true;
  } catch {
    /* try discovery */
  }
  if (hotePresent()) {
    try {
      const brut = await invoquer('decouvrir_maitre_wifi', { pkg: produit.identifiantPaquet, code });
      const r = (typeof brut === 'string' ? JSON.parse(brut) : brut) as ObjetJson;
      if (r?.ok && typeof r.url_base === 'string' && r.url_base) {
        ecrireAdressePrincipal(r.url_base);
        return true;
      }
    } catch {
      /* not found */
    }
  }
  return false;
}

/** The six digits of a typed code or of a pasted invitation link, and the link's address. */
export function analyserInvitation(saisie: string): { code: string; base?: string } {
  const t = saisie.trim();
  const lien = /[?&]invite=(\d{6})\b/i.exec(t);
  if (lien) {
    const adresse = /^(https?:\/\/[^/?#\s]+)/i.exec(t);
    return adresse ? { code: lien[1], base: adresse[1].replace(/\/+$/, '') } : { code: lien[1] };
  }
  return { code: t.replace(/\D+/g, '').slice(0, 6) };
}

/**
 * The join request this device made, with the secret the principal handed to it alone:
 * the device polls the request with it, and presents its code again with it. Kept for
 * the tab's life (a reload does not lose it); storage failures leave none.
 */
export const CLE_DEMANDE = 'vestra-wifi-demande-v1';
interface DemandeGardee {
  code: string;
  demande_id: string;
  secret: string;
}

function lireDemande(): DemandeGardee | null {
  try {
    const v: unknown = JSON.parse(sessionStorage.getItem(CLE_DEMANDE) ?? 'null');
    const d = v as Partial<DemandeGardee> | null;
    return d && typeof d.code === 'string' && typeof d.demande_id === 'string' && typeof d.secret === 'string'
      ? { code: d.code, demande_id: d.demande_id, secret: d.secret }
      : null;
  } catch {
    return null;
  }
}

function ecrireDemande(d: DemandeGardee | null): void {
  try {
    if (d) sessionStorage.setItem(CLE_DEMANDE, JSON.stringify(d));
    else sessionStorage.removeItem(CLE_DEMANDE);
  } catch {
    /* storage unavailable: the request is polled without its secret and ends */
  }
}

export async function rejoindreEquipe(saisie: string, appareil: string): Promise<ObjetJson> {
  const { code, base } = analyserInvitation(saisie);
  if (base) ecrireAdressePrincipal(base);
  if (!(await localiserPrincipal(code)) && !base) return { ok: false, erreur: MSG_AUCUN_PRINCIPAL };
  const gardee = lireDemande();
  const corps: Record<string, string> = { code, device_label: appareil };
  if (gardee?.code === code) corps.secret_demande = gardee.secret;
  const r = await recevoir(cheminApi('/api/wifi/rejoindre'), json(corps));
  const c = r.corps ?? { ok: false };
  if (c.attente_approbation && typeof c.demande_id === 'string') {
    // A new request comes with its secret; the same request presented again keeps it.
    const secret = typeof c.secret_demande === 'string' ? c.secret_demande : gardee?.code === code ? gardee.secret : '';
    ecrireDemande(secret ? { code, demande_id: c.demande_id, secret } : null);
  }
  return c;
}

export async function statutDemande(id: string): Promise<ObjetJson> {
  const gardee = lireDemande();
  const secret = gardee?.demande_id === id ? gardee.secret : '';
  const r = await recevoir(
    cheminApi(
      `/api/wifi/statut-demande?demande_id=${encodeURIComponent(id)}&secret_demande=${encodeURIComponent(secret)}`,
    ),
  );
  const c = r.corps ?? { ok: false };
  const compte = c.compte as ObjetJson | undefined;
  if (c.ok && c.statut === 'acceptee' && typeof c.token === 'string' && compte) {
    ecrireJeton(c.token);
    if (typeof c.reconnect_secret === 'string' && c.reconnect_secret) {
      ecrireReconnexion({
        identifiant: texte(compte.identifiant),
        reconnect_secret: c.reconnect_secret,
        master_url: lireAdressePrincipal(),
      });
    }
  }
  // The token and the secret are handed over once: the request is of no further use.
  if ((c.ok && c.statut === 'acceptee') || c.statut === 'refusee' || r.statut === 404) ecrireDemande(null);
  return c;
}

/** A new session without credentials, for a quick-mode device that kept its record. */
export async function reconnecter(): Promise<ObjetJson> {
  const rec = lireReconnexion();
  if (!rec) return { ok: false, erreur: 'Aucune session enregistrée.' };
  try {
    await localiserPrincipal('');
    const r = await recevoir(
      cheminApi('/api/wifi/reconnexion'),
      json({ identifiant: rec.identifiant, reconnect_secret: rec.reconnect_secret, device_label: libelleAppareil() }),
    );
    const c = r.corps ?? {};
    if (r.statut === 401 || c.revoque === true) {
      retirerJeton();
      retirerReconnexion();
      return { ok: false, revoque: true, erreur: texte(c.erreur) || MSG_REVOQUE };
    }
    if (c.ok && typeof c.token === 'string') {
      ecrireJeton(c.token);
      ecrireReconnexion({ ...rec, master_url: lireAdressePrincipal() || rec.master_url });
      return c;
    }
    return { ok: false, erreur: texte(c.erreur) || MSG_HORS_RESEAU };
  } catch {
    return { ok: false, erreur: MSG_HORS_RESEAU };
  }
}

export async function lireSel(identifiant: string): Promise<ObjetJson> {
  await localiserPrincipal('');
  const id = encodeURIComponent(identifiant.trim().toLowerCase());
  const r = await recevoir(cheminApi(`/api/wifi/salt?identifiant=${id}`));
  return r.corps ?? { ok: false };
}

export async function connecterCollaborateur(a: {
  identifiant: string;
  selHex: string;
  pin: string;
  motDePasse: string;
  codeInvite: string;
  nouveauPin: string;
  nouveauMotDePasse: string;
  appareil: string;
}): Promise<ObjetJson> {
  const corps: ObjetJson = {
    identifiant: a.identifiant.trim().toLowerCase(),
    pin_hash_hex: await hacherSecret(a.pin, a.selHex),
    mot_de_passe_hash_hex: a.motDePasse ? await hacherSecret(a.motDePasse, a.selHex) : '',
    code_invite: a.codeInvite || '',
    nouveau_sel_hex: '',
    nouveau_pin_hash_hex: '',
    nouveau_mdp_hash_hex: '',
    device_label: a.appareil,
  };
  if (/^\d{6}$/.test(a.nouveauPin)) {
    const sel = hexAleatoire(16);
    corps.nouveau_sel_hex = sel;
    corps.nouveau_pin_hash_hex = await hacherSecret(a.nouveauPin, sel);
    corps.nouveau_mdp_hash_hex = a.nouveauMotDePasse.length >= 6 ? await hacherSecret(a.nouveauMotDePasse, sel) : '';
  }
  const r = await recevoir(cheminApi('/api/wifi/login'), json(corps));
  const c = r.corps ?? { ok: false };
  if (c.ok && typeof c.token === 'string') ecrireJeton(c.token);
  return c;
}

export const MSG_HORS_RESEAU_SNAPSHOT =
  "Hors du réseau : vos saisies sont gardées sur cet appareil et s'enverront dès le retour sur le Wi-Fi du patron.";

export interface ResultatSnapshot {
  reponse: ObjetJson;
  /** The principal's tag of the data, to send with the next pull. */
  etiquette?: string;
  /** The data did not change since the tag sent: keep the tables shown. */
  inchange?: boolean;
}

/** Pulls the principal's data; a revoked session tries the reconnection record once. */
export async function tirerSnapshot(jeton: string, etiquette?: string): Promise<ResultatSnapshot> {
  const lire = (j: string) =>
    recevoir(cheminApi('/api/wifi/snapshot'), {
      headers: {
        Authorization: `Bearer ${j}`,
        Accept: 'application/json',
        ...(etiquette ? { 'If-None-Match': etiquette } : {}),
      },
    });
  let r: Reception;
  try {
    r = await lire(jeton);
  } catch {
    return { reponse: { ok: false, erreur: MSG_HORS_RESEAU_SNAPSHOT } };
  }
  if (r.statut === 401 || r.statut === 403) {
    const premiere = texte(r.corps?.erreur) || 'Votre session a été révoquée par le patron.';
    if (lireReconnexion()) {
      const rec = await reconnecter();
      if (rec.ok && typeof rec.token === 'string') {
        try {
          const encore = await lire(rec.token);
          if (encore.statut === 304) return { reponse: { ok: true }, inchange: true, etiquette };
          if (encore.statut >= 200 && encore.statut < 300 && encore.corps) {
            return { reponse: encore.corps, etiquette: encore.entetes.get('etag') ?? undefined };
          }
        } catch {
          /* as revoked below */
        }
      } else if (rec.revoque) {
        return { reponse: { ok: false, revoque: true, erreur: texte(rec.erreur) || premiere } };
      }
    }
    return { reponse: { ok: false, revoque: true, erreur: premiere } };
  }
  if (r.statut === 304) return { reponse: { ok: true }, inchange: true, etiquette };
  return { reponse: r.corps ?? { ok: false }, etiquette: r.entetes.get('etag') ?? undefined };
}

export const MSG_HORS_LIGNE_ENVOI =
  'Hors du réseau : votre saisie est enregistrée localement et partira dès le retour du Wi-Fi.';
export const MSG_ROLE = 'Votre rôle ne permet pas cette action.';

/**
 * Sends one change; the answer says accepted, refused, conflict, revoked, offline, or
 * not kept by the principal (`nonGardee`: it must stay in the queue).
 */
export async function envoyerMutation(jeton: string, mutation: ObjetJson, force: boolean): Promise<ObjetJson> {
  const envoyer = async (j: string) => {
    const r = await recevoir(cheminApi('/api/wifi/mutate'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${j}` },
      body: JSON.stringify({ ...mutation, force }),
    });
    // A 503 without a readable body still means "not kept": the change waits here.
    if (r.corps === null && r.statut !== 503) throw new Error('réponse illisible');
    return r;
  };
  try {
    let r = await envoyer(jeton);
    if (r.statut === 401) {
      const premiere = texte(r.corps?.erreur) || 'Votre session a été révoquée par le patron.';
      if (!lireReconnexion()) return { ok: false, revoque: true, erreur: premiere };
      const rec = await reconnecter();
      if (!rec.ok || typeof rec.token !== 'string') return { ok: false, revoque: true, erreur: premiere };
      r = await envoyer(rec.token);
      // Only a second 401 is a revocation; any other answer to the new token is read as usual.
      if (r.statut === 401) return { ok: false, revoque: true, erreur: premiere };
    }
    const c = r.corps ?? {};
    const erreur = texte(c.erreur);
    if (r.statut === 403) {
      return { ok: false, erreur: erreur && erreur !== MSG_ROLE ? `${MSG_ROLE} ${erreur}` : MSG_ROLE };
    }
    if (r.statut === 409) {
      return {
        ok: false,
        conflit: true,
        current: c.current,
        revision: c.revision,
        erreur: erreur || 'Cette fiche a été modifiée en même temps : choisissez la version à garder.',
      };
    }
    if (r.statut === 503) return { ok: false, nonGardee: true, erreur: erreur || MSG_NON_GARDEE };
    return c;
  } catch {
    return { ok: false, horsLigne: true, erreur: MSG_HORS_LIGNE_ENVOI };
  }
}

/** Ends the session here first, then tells the principal; its answer does not matter. */
export async function deconnecter(jeton: string): Promise<void> {
  retirerJeton();
  try {
    await recevoir(cheminApi('/api/wifi/logout'), { method: 'POST', headers: { Authorization: `Bearer ${jeton}` } });
  } catch {
    /* offline: the session ends on the principal by itself */
  }
}
