// The team device's rules, answer by answer: what the module screen is told, whether the
// change waits in the offline queue, and what a failed "keep mine" keeps.
import { describe, expect, it } from 'vitest';
import type { IssueEnvoi, Mutation, ResultatRejeu } from './fileAttente';
import {
  arretRejeu,
  avisRefus,
  decisionEnvoi,
  decisionGarde,
  decisionRejeu,
  issueDeReponse,
  type Decision,
} from './regles';

const vente: Mutation = {
  op_uuid: 'op-1',
  type: 'upsert',
  table: 'ventes_factures',
  record: { id: 'v1', client_nom: 'Awa', version_enregistrement: 3 },
  base_version: 2,
  cree_le: '2026-12-14T10:00:00.000Z',
};
const suppression: Mutation = { op_uuid: 'op-2', type: 'delete', table: 'ventes_factures', id: 'v1', cree_le: '' };
const actuel = { id: 'v1', client_nom: 'Au comptoir', version_enregistrement: 7 };

describe('the client answer read as an outcome', () => {
  it.each<[string, Record<string, unknown>, IssueEnvoi]>([
    ['accepted', { ok: true, record: { id: 'v1' }, revision: 4 }, { genre: 'accepte', record: { id: 'v1' } }],
    ['accepted again (same operation id)', { ok: true, idempotent: true }, { genre: 'accepte', record: undefined }],
    ['revoked', { ok: false, revoque: true, erreur: 'Révoqué.' }, { genre: 'revoque', erreur: 'Révoqué.' }],
    ['offline', { ok: false, horsLigne: true, erreur: 'Hors du réseau' }, { genre: 'horsLigne' }],
    [
      'not kept by the principal (503)',
      { ok: false, nonGardee: true, erreur: 'Disque plein.' },
      { genre: 'nonGardee', erreur: 'Disque plein.' },
    ],
    [
      'not kept, without a message',
      { ok: false, nonGardee: true },
      {
        genre: 'nonGardee',
        erreur:
          "Le poste patron n'a pas pu garder cette modification : elle reste sur cet appareil et repartira dans un instant.",
      },
    ],
    ['conflict with the stored record', { ok: false, conflit: true, current: actuel }, { genre: 'conflit', actuel }],
    [
      'conflict without a record reads as a refusal',
      { ok: false, conflit: true, erreur: 'Conflit.' },
      { genre: 'refuse', erreur: 'Conflit.' },
    ],
    [
      "refused (400) with the principal's text",
      { ok: false, erreur: 'Texte trop long pour le champ « observations » (10001 caractères, 10000 au plus).' },
      {
        genre: 'refuse',
        erreur: 'Texte trop long pour le champ « observations » (10001 caractères, 10000 au plus).',
      },
    ],
    ['refused without a text', { ok: false }, { genre: 'refuse', erreur: "Action refusée par l'appareil maître." }],
  ])('%s', (_cas, reponse, attendu) => expect(issueDeReponse(reponse)).toEqual(attendu));
});

describe('a change sent at once', () => {
  it.each<[string, IssueEnvoi, Mutation, Decision]>([
    [
      "accepted: the principal's record, connected",
      { genre: 'accepte', record: { id: 'v1', version_enregistrement: 8 } },
      vente,
      { ecran: { ok: true, record: { id: 'v1', version_enregistrement: 8 } }, enFile: false, connecte: true },
    ],
    [
      'accepted without a record: the record sent',
      { genre: 'accepte' },
      vente,
      { ecran: { ok: true, record: vente.record }, enFile: false, connecte: true },
    ],
    [
      'offline: queued and shown as waiting',
      { genre: 'horsLigne' },
      vente,
      {
        ecran: {
          ok: true,
          horsLigne: true,
          record: vente.record,
          message: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
        },
        enFile: true,
        connecte: false,
      },
    ],
    [
      "not kept (503): queued, with the principal's sentence",
      { genre: 'nonGardee', erreur: 'Le poste patron a trop de modifications en attente.' },
      vente,
      {
        ecran: {
          ok: true,
          horsLigne: true,
          record: vente.record,
          message: 'Le poste patron a trop de modifications en attente.',
        },
        enFile: true,
      },
    ],
    [
      'refused for the role (403): never saved, never queued',
      { genre: 'refuse', erreur: 'Votre rôle ne permet pas cette action.' },
      suppression,
      { ecran: { ok: false, message: 'Votre rôle ne permet pas cette action.' }, enFile: false, connecte: true },
    ],
    [
      "refused by the check (400): the principal's text",
      { genre: 'refuse', erreur: 'Enregistrement trop volumineux (70000 octets, 65536 au plus).' },
      vente,
      {
        ecran: { ok: false, message: 'Enregistrement trop volumineux (70000 octets, 65536 au plus).' },
        enFile: false,
        connecte: true,
      },
    ],
    [
      'conflict on an edit: the dialog',
      { genre: 'conflit', actuel },
      vente,
      {
        ecran: {
          ok: false,
          conflit: true,
          message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
        },
        enFile: false,
        conflit: actuel,
      },
    ],
    [
      'conflict on a deletion: a refusal',
      { genre: 'conflit', actuel },
      suppression,
      { ecran: { ok: false, message: "Action refusée par l'appareil maître." }, enFile: false },
    ],
    [
      "revoked: the session ends with the principal's text",
      { genre: 'revoque', erreur: 'Jeton expiré.' },
      vente,
      { ecran: { ok: false, message: 'Jeton expiré.' }, enFile: false, fin: 'Jeton expiré.' },
    ],
    [
      'revoked without a text',
      { genre: 'revoque', erreur: '' },
      vente,
      {
        ecran: { ok: false, message: 'Session révoquée ou expirée par le Propriétaire.' },
        enFile: false,
        fin: 'Session révoquée ou expirée par le Propriétaire.',
      },
    ],
  ])('%s', (_cas, issue, m, attendu) => expect(decisionEnvoi(issue, m)).toEqual(attendu));
});

describe('a change that joined the queue behind others', () => {
  it.each<[string, IssueEnvoi | undefined, boolean, Decision]>([
    [
      'accepted in the replay',
      { genre: 'accepte', record: { id: 'v1', version_enregistrement: 8 } },
      false,
      { ecran: { ok: true, record: { id: 'v1', version_enregistrement: 8 } }, enFile: false, connecte: true },
    ],
    [
      'refused in the replay: shown, not saved, out of the queue',
      { genre: 'refuse', erreur: 'Votre rôle ne permet pas cette action.' },
      false,
      { ecran: { ok: false, message: 'Votre rôle ne permet pas cette action.' }, enFile: false, connecte: true },
    ],
    [
      'conflict in the replay: the dialog (the replay adds the entry)',
      { genre: 'conflit', actuel },
      false,
      {
        ecran: {
          ok: false,
          conflit: true,
          message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
        },
        enFile: false,
        conflit: actuel,
      },
    ],
    [
      'the link dropped before or at it: waits',
      { genre: 'horsLigne' },
      true,
      {
        ecran: {
          ok: true,
          horsLigne: true,
          record: vente.record,
          message: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
        },
        enFile: true,
      },
    ],
    [
      "not kept (503): waits, with the principal's sentence",
      { genre: 'nonGardee', erreur: 'Disque plein.' },
      true,
      { ecran: { ok: true, horsLigne: true, record: vente.record, message: 'Disque plein.' }, enFile: true },
    ],
    [
      'not sent at all: waits',
      undefined,
      true,
      {
        ecran: {
          ok: true,
          horsLigne: true,
          record: vente.record,
          message: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
        },
        enFile: true,
      },
    ],
    [
      'revoked in the replay: the queue stays, the session ends',
      { genre: 'revoque', erreur: '' },
      true,
      {
        ecran: { ok: false, message: 'Session révoquée ou expirée.' },
        enFile: true,
        fin: 'Session révoquée ou expirée.',
      },
    ],
    [
      'dropped unsent by a conflict choice on the same record',
      undefined,
      false,
      {
        ecran: {
          ok: false,
          message: 'Opération abandonnée : la version du poste patron a été gardée pour cette fiche.',
        },
        enFile: false,
      },
    ],
  ])('%s', (_cas, issue, enFile, attendu) => expect(decisionRejeu(vente, issue, enFile)).toEqual(attendu));

  const resultat = (r: Partial<ResultatRejeu>): ResultatRejeu => ({
    file: [],
    conflits: [],
    refus: [],
    issues: new Map(),
    horsLigne: false,
    nonGardee: null,
    revoque: null,
    ...r,
  });
  it.each<[string, Partial<ResultatRejeu>, IssueEnvoi | undefined]>([
    ['ran to its end', {}, undefined],
    ['met the network', { horsLigne: true }, { genre: 'horsLigne' }],
    ['met a change not kept', { nonGardee: 'Disque plein.' }, { genre: 'nonGardee', erreur: 'Disque plein.' }],
    ['met a revocation', { revoque: 'x', horsLigne: true }, { genre: 'revoque', erreur: 'x' }],
  ])('a replay that %s', (_cas, r, attendu) => expect(arretRejeu(resultat(r))).toEqual(attendu));
});

describe('notices and "keep mine"', () => {
  it.each([
    [[], ''],
    [
      [{ erreur: 'Votre rôle ne permet pas cette action.' }],
      'Modification en attente refusée par le poste patron : Votre rôle ne permet pas cette action.',
    ],
    [
      [{ erreur: 'Texte trop long.' }, { erreur: 'Votre rôle ne permet pas cette action.' }],
      '2 modifications en attente refusées par le poste patron. La première : Texte trop long.',
    ],
  ])('refusals %j', (refus, attendu) => expect(avisRefus(refus)).toBe(attendu));

  const echec =
    "Votre version n'a pas pu être envoyée au poste patron : vos modifications en attente sur cette fiche restent sur cet appareil.";
  it.each<[string, IssueEnvoi, ReturnType<typeof decisionGarde>]>([
    ['accepted: the queued changes may go', { genre: 'accepte' }, { envoyee: true }],
    ['offline: they stay', { genre: 'horsLigne' }, { envoyee: false, message: `${echec} Hors du réseau.` }],
    [
      'not kept: they stay',
      { genre: 'nonGardee', erreur: 'Disque plein.' },
      { envoyee: false, message: `${echec} Disque plein.` },
    ],
    [
      'refused: they stay',
      { genre: 'refuse', erreur: 'Texte trop long.' },
      { envoyee: false, message: `${echec} Texte trop long.` },
    ],
    ['revoked: the session ends', { genre: 'revoque', erreur: 'Révoqué.' }, { envoyee: false, fin: 'Révoqué.' }],
  ])('%s', (_cas, issue, attendu) => expect(decisionGarde(issue)).toEqual(attendu));
});
