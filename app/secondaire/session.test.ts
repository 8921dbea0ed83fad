// @vitest-environment jsdom
// The team device's session against a principal answered here: a change refused, kept
// or in conflict is told to the screen whether it was sent at once or behind changes
// already waiting; a revocation takes the token out of storage at once; a failed
// "keep mine" keeps the queued changes. The 4-second tick never runs: its timers are fake.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Compte } from '../comptes/compte';
import type { EntreeConflit } from '../donnees/conflits';
import type { Mutation } from './fileAttente';
import { CLE_FILE, CLE_JETON } from './stockage';

type Session = typeof import('./session');
type ObjetJson = { statut: number; corps?: unknown } | 'reseau';

const compte = {
  id: 'c1',
  identifiant: 'awa',
  nom_complet: 'Awa Diallo',
  role: 'gestionnaire',
} as unknown as Compte;
let s: Session;
let principal: Record<string, unknown>[];
let mutate: (corps: Record<string, unknown>) => ObjetJson;
let recus: Record<string, unknown>[];
let fins: string[];
let jetonsAuxFins: (string | null)[];
let conflits: EntreeConflit[];

const json = (statut: number, corps: unknown) =>
  new Response(JSON.stringify(corps ?? {}), { status: statut, headers: { 'Content-Type': 'application/json' } });

const accepter = (corps: Record<string, unknown>): ObjetJson => {
  const r = corps.record as Record<string, unknown> | undefined;
  if (r) principal = [...principal.filter((f) => f.id !== r.id), { ...r, version_enregistrement: 9 }];
  return { statut: 200, corps: { ok: true, record: r && { ...r, version_enregistrement: 9 }, revision: 2 } };
};

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  sessionStorage.clear();
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
  principal = [{ id: 'v0', client_nom: 'Exemple', version_enregistrement: 1 }];
  recus = [];
  fins = [];
  jetonsAuxFins = [];
  conflits = [];
  mutate = accepter;
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    if (url.endsWith('/api/wifi/snapshot')) {
      return json(200, { ok: true, compte, structure: {}, tables: { ventes_factures: principal }, revision: 1 });
    }
    if (url.endsWith('/api/wifi/logout')) return json(200, { ok: true });
    if (url.endsWith('/api/wifi/mutate')) {
      const corps = JSON.parse(String(init!.body)) as Record<string, unknown>;
      const r = mutate(corps);
      if (r === 'reseau') throw new TypeError('Failed to fetch');
      recus.push(corps);
      return json(r.statut, r.corps);
    }
    throw new TypeError('Failed to fetch');
  });
  s = await import('./session');
});

afterEach(async () => {
  await s.terminerSession('fin du test', true);
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const enAttente = (id: string, client: string): Mutation => ({
  op_uuid: `op-${id}`,
  type: 'upsert',
  table: 'ventes_factures',
  record: { id, client_nom: client, op_uuid: `op-${id}`, version_enregistrement: 1 },
  cree_le: '2026-12-14T10:00:00.000Z',
});

/** Opens the session with these changes already waiting; the link is down while it opens. */
async function ouvrir(file: Mutation[]) {
  localStorage.setItem(CLE_FILE, JSON.stringify(file));
  sessionStorage.setItem(CLE_JETON, 'jeton-1');
  const suite = mutate;
  mutate = () => 'reseau';
  s.ouvrirSessionEquipe(
    'jeton-1',
    compte,
    {
      surFin: (m) => {
        fins.push(m);
        jetonsAuxFins.push(sessionStorage.getItem(CLE_JETON));
      },
      surCompte: () => undefined,
      surStructure: () => undefined,
      ajouterConflits: (e) => conflits.push(...e),
      recompter: async () => undefined,
    },
    { ok: true, compte, tables: { ventes_factures: principal } },
  );
  await s.rejouerBrouillons();
  expect(s.lireSessionEquipe().enAttente).toBe(file.length);
  mutate = suite;
}

const file = () => (JSON.parse(localStorage.getItem(CLE_FILE) ?? '[]') as Mutation[]).map((m) => m.op_uuid);

async function montre() {
  const c = await import('../donnees/cacheTables');
  await c.relireTable('ventes_factures');
  return (c.copieTable('ventes_factures') ?? []).map((f) => f.client_nom);
}

const nouvelle = { id: 'v9', client_nom: 'Nouvelle', op_uuid: 'op-v9', version_enregistrement: 3 };

describe.each([
  ['sent at once', [] as Mutation[]],
  ['behind a change already waiting', [enAttente('v1', 'Attente')]],
])('a change %s', (_chemin, avant) => {
  const dejaLa = avant.map((m) => m.record!.client_nom);
  it.each<[string, ObjetJson, Record<string, unknown>, string[], boolean]>([
    ['accepted', { statut: 200 }, { ok: true, record: { ...nouvelle, version_enregistrement: 9 } }, [], true],
    [
      'refused by the check (400)',
      {
        statut: 400,
        corps: {
          ok: false,
          erreur: 'Texte trop long pour le champ « observations » (10001 caractères, 10000 au plus).',
        },
      },
      { ok: false, message: 'Texte trop long pour le champ « observations » (10001 caractères, 10000 au plus).' },
      [],
      false,
    ],
    [
      'refused for the role (403)',
      { statut: 403, corps: { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' } },
      {
        ok: false,
        message: 'Votre rôle ne permet pas cette action. Rôle Lecteur : accès strictement en lecture seule.',
      },
      [],
      false,
    ],
    [
      'in conflict (409)',
      {
        statut: 409,
        corps: {
          ok: false,
          conflit: true,
          current: { id: 'v9', client_nom: 'Au comptoir', version_enregistrement: 5 },
        },
      },
      {
        ok: false,
        conflit: true,
        message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
      },
      [],
      false,
    ],
    [
      'not kept by the principal (503)',
      {
        statut: 503,
        corps: {
          ok: false,
          erreur:
            "Le poste patron n'a pas pu enregistrer cette modification : elle reste sur cet appareil et repartira dans un instant.",
        },
      },
      {
        ok: true,
        horsLigne: true,
        message:
          "Le poste patron n'a pas pu enregistrer cette modification : elle reste sur cet appareil et repartira dans un instant.",
      },
      ['op-v9'],
      false,
    ],
    [
      'met by a network failure',
      'reseau',
      {
        ok: true,
        horsLigne: true,
        message: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
      },
      ['op-v9'],
      false,
    ],
  ])('%s', async (_cas, reponse, ecran, resteEnFile, garde) => {
    await ouvrir(avant);
    mutate = (corps) =>
      corps.op_uuid === 'op-v9'
        ? reponse === 'reseau' || reponse.statut !== 200
          ? reponse
          : accepter(corps)
        : accepter(corps);
    const r = await s.envoyerModification({
      type: 'upsert',
      table: 'ventes_factures',
      record: nouvelle,
      base_version: 2,
    });
    expect(r).toMatchObject(ecran);
    // The change waiting before went first, in order, and was accepted.
    expect(recus.map((c) => c.op_uuid).filter((op) => op !== 'op-v9')).toEqual(avant.map((m) => m.op_uuid));
    expect(file()).toEqual(resteEnFile);
    expect(principal.map((f) => f.client_nom).filter((n) => n !== 'Exemple')).toEqual([
      ...dejaLa,
      ...(garde ? ['Nouvelle'] : []),
    ]);
    // A refused change is not listed as saved; a waiting one is.
    const liste = await montre();
    expect(liste.includes('Nouvelle')).toBe(ecran.ok === true);
    expect(conflits.map((c) => [c.id, c.source])).toEqual(ecran.conflit ? [['v9', 'wifi']] : []);
    expect(fins).toEqual([]);
  });
});

describe('revocation and refusals nobody waits for', () => {
  it('a revocation met by a send takes the token out of storage at once and keeps the queue', async () => {
    await ouvrir([enAttente('v1', 'Attente')]);
    mutate = () => ({ statut: 401, corps: { ok: false, erreur: 'Session révoquée.' } });
    const r = await s.envoyerModification({ type: 'upsert', table: 'ventes_factures', record: nouvelle });
    expect(r).toMatchObject({ ok: false, message: 'Session révoquée.' });
    // Already gone when the join screen is told.
    expect(jetonsAuxFins).toEqual([null]);
    expect(fins).toEqual(['Session révoquée.']);
    expect(file()).toEqual(['op-v1', 'op-v9']);
    expect(s.lireSessionEquipe().jeton).toBeNull();
  });

  it('a revocation met by a pull takes the token out of storage', async () => {
    await ouvrir([]);
    vi.stubGlobal('fetch', async () => json(401, { ok: false, erreur: 'Jeton expiré.' }));
    await s.rafraichirDonnees();
    expect(sessionStorage.getItem(CLE_JETON)).toBeNull();
    expect(fins).toEqual(['Jeton expiré.']);
  });

  it('a queued change refused during a replay leaves the queue and the banner says so', async () => {
    await ouvrir([enAttente('v1', 'Attente'), enAttente('v2', 'Trop longue'), enAttente('v3', 'Après')]);
    mutate = (corps) =>
      corps.op_uuid === 'op-v2' ? { statut: 400, corps: { ok: false, erreur: 'Texte trop long.' } } : accepter(corps);
    await s.rejouerBrouillons();
    expect(file()).toEqual([]);
    expect(s.lireSessionEquipe().avis).toBe('Modification en attente refusée par le poste patron : Texte trop long.');
    expect(await montre()).toEqual(['Exemple', 'Attente', 'Après']);
    s.effacerAvis();
    expect(s.lireSessionEquipe().avis).toBe('');
  });

  it('a change not kept during a replay stays with all after it, in order', async () => {
    await ouvrir([enAttente('v1', 'Un'), enAttente('v2', 'Deux'), enAttente('v3', 'Trois')]);
    mutate = (corps) =>
      corps.op_uuid === 'op-v2' ? { statut: 503, corps: { ok: false, erreur: 'Disque plein.' } } : accepter(corps);
    await s.rejouerBrouillons();
    expect(file()).toEqual(['op-v2', 'op-v3']);
    expect(s.lireSessionEquipe().connecte).toBe(true);
  });
});

describe('keeping my version of a Wi-Fi conflict', () => {
  const entree = (): EntreeConflit => ({
    table: 'ventes_factures',
    id: 'v1',
    local: { id: 'v1', client_nom: 'Le mien', version_enregistrement: 3 } as never,
    distant: { id: 'v1', client_nom: 'Au comptoir', version_enregistrement: 6 } as never,
    source: 'wifi',
  });

  it('a failed send keeps the queued changes to that record and says so', async () => {
    await ouvrir([enAttente('v1', 'Encore le mien'), enAttente('v2', 'Autre')]);
    mutate = () => 'reseau';
    await expect(s.resoudreConflitWifi(entree(), 'local')).rejects.toThrow(/n'a pas pu être envoyée/);
    expect(file()).toEqual(['op-v1', 'op-v2']);
    expect(s.lireSessionEquipe().avis).toBe(
      "Votre version n'a pas pu être envoyée au poste patron : vos modifications en attente sur cette fiche restent sur cet appareil. Hors du réseau.",
    );
  });

  it('a send the principal refuses keeps them too', async () => {
    await ouvrir([enAttente('v1', 'Encore le mien')]);
    mutate = () => ({ statut: 503, corps: { ok: false, erreur: 'Disque plein.' } });
    await expect(s.resoudreConflitWifi(entree(), 'local')).rejects.toThrow(/Disque plein/);
    expect(file()).toEqual(['op-v1']);
  });

  it('a kept version accepted, forced, lets the queued changes to that record go', async () => {
    await ouvrir([enAttente('v1', 'Encore le mien'), enAttente('v2', 'Autre')]);
    await s.resoudreConflitWifi(entree(), 'local');
    expect(recus).toMatchObject([{ type: 'upsert', force: true, base_version: 6, record: { client_nom: 'Le mien' } }]);
    expect(file()).toEqual(['op-v2']);
  });
});
