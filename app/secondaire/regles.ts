// What a team device makes of the principal's answers: the outcome of one send, what the
// module screen is told, whether the change waits in the offline queue, what the banner
// says after a replay, and what a failed "keep mine" keeps. No state and no network here:
// the session applies these decisions.
import type { ObjetJson } from './client';
import { messageRefus, MSG_REFUS, type IssueEnvoi, type Mutation, type ResultatRejeu } from './fileAttente';

export const MSG_HORS_LIGNE = 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.';
export const MSG_NON_GARDEE =
  "Le poste patron n'a pas pu garder cette modification : elle reste sur cet appareil et repartira dans un instant.";
export const MSG_CONFLIT = 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.';
export const MSG_REVOCATION_ENVOI = 'Session révoquée ou expirée par le Propriétaire.';
export const MSG_REVOCATION_REJEU = 'Session révoquée ou expirée.';
export const MSG_ABANDON = 'Opération abandonnée : la version du poste patron a été gardée pour cette fiche.';
export const MSG_GARDE_ECHEC =
  "Votre version n'a pas pu être envoyée au poste patron : vos modifications en attente sur cette fiche restent sur cet appareil.";

const texte = (v: unknown) => (typeof v === 'string' ? v : '');
const objet = (v: unknown) =>
  v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : undefined;

/** The client's answer to one send, as an outcome. */
export function issueDeReponse(r: ObjetJson): IssueEnvoi {
  if (r.revoque) return { genre: 'revoque', erreur: texte(r.erreur) };
  if (r.horsLigne) return { genre: 'horsLigne' };
  if (r.nonGardee) return { genre: 'nonGardee', erreur: texte(r.erreur) || MSG_NON_GARDEE };
  const actuel = r.conflit ? objet(r.current) : undefined;
  if (actuel) return { genre: 'conflit', actuel };
  if (r.ok) return { genre: 'accepte', record: objet(r.record) };
  return { genre: 'refuse', erreur: texte(r.erreur) || MSG_REFUS };
}

/** What the module screen gets for one write. */
export interface ReponseModule {
  ok: boolean;
  conflit?: boolean;
  horsLigne?: boolean;
  message?: string;
  record?: Record<string, unknown>;
}

export interface Decision {
  ecran: ReponseModule;
  /** The change waits in the offline queue. */
  enFile: boolean;
  /** The link's state after this answer, when the answer tells it. */
  connecte?: boolean;
  /** The session ends, with this message for the join screen. */
  fin?: string;
  /** The principal's record, for the conflict dialog. */
  conflit?: Record<string, unknown>;
}

/** A change sent at once, nothing waiting before it. */
export function decisionEnvoi(issue: IssueEnvoi, m: Mutation): Decision {
  switch (issue.genre) {
    case 'revoque': {
      const fin = issue.erreur || MSG_REVOCATION_ENVOI;
      return { ecran: { ok: false, message: fin }, enFile: false, fin };
    }
    case 'horsLigne':
      return {
        ecran: { ok: true, horsLigne: true, record: m.record, message: MSG_HORS_LIGNE },
        enFile: true,
        connecte: false,
      };
    case 'nonGardee':
      return { ecran: { ok: true, horsLigne: true, record: m.record, message: issue.erreur }, enFile: true };
    case 'conflit':
      if (m.type === 'upsert' && m.record) {
        return { ecran: { ok: false, conflit: true, message: MSG_CONFLIT }, enFile: false, conflit: issue.actuel };
      }
      return { ecran: { ok: false, message: MSG_REFUS }, enFile: false };
    case 'accepte':
      return { ecran: { ok: true, record: issue.record ?? m.record }, enFile: false, connecte: true };
    case 'refuse':
      return { ecran: { ok: false, message: messageRefus(issue) }, enFile: false, connecte: true };
  }
}

/** Why a replay stopped before its end, as the outcome of the entries it did not send. */
export function arretRejeu(r: ResultatRejeu): IssueEnvoi | undefined {
  if (r.revoque !== null) return { genre: 'revoque', erreur: r.revoque };
  if (r.nonGardee !== null) return { genre: 'nonGardee', erreur: r.nonGardee };
  if (r.horsLigne) return { genre: 'horsLigne' };
  return undefined;
}

/**
 * A change that joined the queue behind others, once the replay that carried it ended:
 * `issue` is what it got (or why the replay stopped before it), `enFile` whether it
 * still waits. A change that left the queue unsent was dropped by the user's choice in
 * a conflict on the same record.
 */
export function decisionRejeu(m: Mutation, issue: IssueEnvoi | undefined, enFile: boolean): Decision {
  if (enFile) {
    if (issue?.genre === 'revoque') {
      const fin = issue.erreur || MSG_REVOCATION_REJEU;
      return { ecran: { ok: false, message: fin }, enFile: true, fin };
    }
    const message = issue?.genre === 'nonGardee' ? issue.erreur : MSG_HORS_LIGNE;
    return { ecran: { ok: true, horsLigne: true, record: m.record, message }, enFile: true };
  }
  if (!issue) return { ecran: { ok: false, message: MSG_ABANDON }, enFile: false };
  return { ...decisionEnvoi(issue, m), enFile: false };
}

/** The banner's notice for refusals of queued changes that no screen waits for. */
export function avisRefus(refus: readonly { erreur: string }[]): string {
  if (refus.length === 0) return '';
  if (refus.length === 1) return `Modification en attente refusée par le poste patron : ${refus[0].erreur}`;
  return `${refus.length} modifications en attente refusées par le poste patron. La première : ${refus[0].erreur}`;
}

/** After sending the kept version of a conflict: whether the queued changes to the record may go. */
export function decisionGarde(issue: IssueEnvoi): { envoyee: boolean; fin?: string; message?: string } {
  if (issue.genre === 'accepte') return { envoyee: true };
  if (issue.genre === 'revoque') return { envoyee: false, fin: issue.erreur || MSG_REVOCATION_ENVOI };
  const raison = issue.genre === 'horsLigne' ? 'Hors du réseau.' : messageRefus(issue);
  return { envoyee: false, message: `${MSG_GARDE_ECHEC} ${raison}` };
}
