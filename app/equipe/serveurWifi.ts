// The LAN team server as the page sees it: the native commands that drive it and the
// state they answer (JSON text), read with defaults so a missing member never breaks
// the screen.
import { hotePresent, invoquer } from '../natif/pont';
import type { Invitation } from './invitations';

export const PORT_WIFI = 47820;

export interface SessionWifi {
  token: string;
  compte_id: string;
  identifiant: string;
  nom_complet: string;
  role: string;
  device_label: string;
  derniere_activite_ms: number;
  [cle: string]: unknown;
}

export interface DemandeWifi {
  id: string;
  nom_complet: string;
  role: string;
  device_label: string;
  [cle: string]: unknown;
}

export interface VueServeur {
  actif: boolean;
  ip: string;
  port: number;
  url_base: string;
  sessions: SessionWifi[];
  demandes: DemandeWifi[];
  revision: number;
}

export const ETAT_DEFAUT: Readonly<VueServeur> = Object.freeze({
  actif: false,
  ip: '127.0.0.1',
  port: PORT_WIFI,
  url_base: '',
  sessions: [],
  demandes: [],
  revision: 0,
});

export interface MutationWifi {
  type?: unknown;
  table?: unknown;
  record?: unknown;
  id?: unknown;
  utilisateur?: unknown;
  op_uuid?: unknown;
  /** The server's number for this change, strictly increasing. */
  seq?: unknown;
  /** The version the device's change started from, when it sent one. */
  base_version?: unknown;
  /** The device's user chose to keep their version over the stored one. */
  force?: unknown;
}

export interface ResultatTirage {
  mutations: MutationWifi[];
  /** The highest `seq` handed over; confirmed once the batch is stored. */
  lot: number;
  comptes_maj?: unknown[];
  invitations_maj?: Invitation[];
  sessions?: SessionWifi[];
  demandes?: DemandeWifi[];
  revision?: number;
}

const objet = (v: unknown): Record<string, unknown> => {
  const o = typeof v === 'string' ? JSON.parse(v) : v;
  return o && typeof o === 'object' && !Array.isArray(o) ? (o as Record<string, unknown>) : {};
};

/** The state from a command's answer; members missing or of the wrong type take the default. */
export function lireEtat(brut: unknown, avant: VueServeur = ETAT_DEFAUT): VueServeur {
  const o = objet(brut);
  return {
    actif: typeof o.actif === 'boolean' ? o.actif : avant.actif,
    ip: typeof o.ip === 'string' ? o.ip : avant.ip,
    port: typeof o.port === 'number' ? o.port : avant.port,
    url_base: typeof o.url_base === 'string' ? o.url_base : avant.url_base,
    sessions: Array.isArray(o.sessions) ? (o.sessions as SessionWifi[]) : avant.sessions,
    demandes: Array.isArray(o.demandes) ? (o.demandes as DemandeWifi[]) : avant.demandes,
    revision: typeof o.revision === 'number' ? o.revision : avant.revision,
  };
}

export function lireTirage(brut: unknown): ResultatTirage {
  const o = objet(brut);
  return {
    mutations: Array.isArray(o.mutations) ? (o.mutations as MutationWifi[]) : [],
    lot: typeof o.lot === 'number' && Number.isSafeInteger(o.lot) && o.lot > 0 ? o.lot : 0,
    comptes_maj: Array.isArray(o.comptes_maj) ? o.comptes_maj : undefined,
    invitations_maj: Array.isArray(o.invitations_maj) ? (o.invitations_maj as Invitation[]) : undefined,
    sessions: Array.isArray(o.sessions) ? (o.sessions as SessionWifi[]) : undefined,
    demandes: Array.isArray(o.demandes) ? (o.demandes as DemandeWifi[]) : undefined,
    revision: typeof o.revision === 'number' ? o.revision : undefined,
  };
}

export const serveurDisponible = hotePresent;

export const serveurWifi = {
  async demarrer(snapshotJson: string): Promise<VueServeur> {
    return lireEtat(await invoquer('demarrer_serveur_wifi', { port: PORT_WIFI, snapshotJson }));
  },
  async arreter(): Promise<void> {
    await invoquer('arreter_serveur_wifi', {});
  },
  /** Any failure counts as a stopped server. */
  async etat(): Promise<VueServeur> {
    try {
      return lireEtat(await invoquer('etat_serveur_wifi', {}));
    } catch {
      return { ...ETAT_DEFAUT };
    }
  },
  async majSnapshot(snapshotJson: string): Promise<void> {
    await invoquer('maj_snapshot_wifi', { snapshotJson });
  },
  async tirer(): Promise<ResultatTirage> {
    return lireTirage(await invoquer('tirer_mutations_wifi', {}));
  },
  /** The batch up to `lot` is stored: the server may forget it. */
  async confirmer(lot: number): Promise<void> {
    await invoquer('confirmer_mutations_wifi', { lot });
  },
  async decider(demandeId: string, accepter: boolean): Promise<VueServeur> {
    return lireEtat(await invoquer('decider_demande_wifi', { demandeId, accepter }));
  },
  async revoquer(token: string): Promise<void> {
    await invoquer('revoquer_session_wifi', { token });
  },
};
