// @vitest-environment jsdom
import { IDBObjectStore } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { lireTout, requete, transaction } from '../donnees/base';
import { enregistrerFiche, lireTable, lireTombstones } from '../donnees/fiches';
import { fusionnerIdentite } from '../donnees/identite';
import { lireJournal, verifierJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import type { Fiche } from '../donnees/types';
import { appliquerEnAttente, garderMutations, mutationsEnAttente } from './enAttente';

const T = 'ventes_factures';
const vente = (id: string, op: string, numero: string): Fiche => ({
  id,
  op_uuid: op,
  numero,
  version_enregistrement: 1,
  est_formation: false,
});

beforeEach(baseNeuve);

describe('changes pulled from the team server', () => {
  it('a batch kept before the page closed is applied once when it reopens', async () => {
    await enregistrerFiche(T, { id: 'v-old', numero: 'ANCIENNE' }, 'proprietaire');
    await garderMutations([
      { type: 'upsert', table: T, record: vente('v1', 'op-1', 'VTE-1'), utilisateur: 'awa' },
      { type: 'delete', table: T, id: 'v-old', utilisateur: 'awa' },
    ]);
    // The page closes here; on reopening:
    expect(await appliquerEnAttente()).toBe(2);
    expect(await appliquerEnAttente()).toBe(0);
    expect((await lireTable(T)).map((f) => [f.id, f.numero, f.version_enregistrement])).toEqual([['v1', 'VTE-1', 1]]);
    expect((await lireJournal()).map((e) => [e.utilisateur, e.action])).toEqual([
      ['proprietaire', 'CREATION'],
      ['awa', 'CREATION'],
      ['awa', 'SUPPRESSION_GROUPEE'],
    ]);
    expect(await mutationsEnAttente()).toEqual([]);
  });

  it('a store failure in the middle keeps the rest waiting; nothing is applied twice', async () => {
    await garderMutations([
      { type: 'upsert', table: T, record: vente('v1', 'op-1', 'A'), utilisateur: 'awa' },
      { type: 'upsert', table: T, record: vente('v2', 'op-2', 'B'), utilisateur: 'awa' },
      { type: 'delete', table: T, id: 'v1', utilisateur: 'bintou' },
    ]);
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore['put']>) {
      if (this.name === T && (args[0] as Fiche).id === 'v2')
        throw new DOMException('disque plein', 'QuotaExceededError');
      return put.apply(this, args);
    };
    try {
      await expect(appliquerEnAttente()).rejects.toThrow('disque plein');
    } finally {
      IDBObjectStore.prototype.put = put;
    }
    expect((await mutationsEnAttente()).map((m) => m.op_uuid ?? (m.record as Fiche)?.op_uuid ?? m.id)).toEqual([
      'op-2',
      'v1',
    ]);
    expect(await appliquerEnAttente()).toBe(2);
    expect((await lireTable(T)).map((f) => f.id)).toEqual(['v2']);
    expect((await lireJournal()).filter((e) => e.action === 'CREATION')).toHaveLength(2);
    expect((await lireTombstones()).map((t) => [t.id, t.deleted_by])).toEqual([['v1', 'bintou']]);
    expect((await verifierJournal()).intact).toBe(true);
  });

  it.each([
    ['an upsert without record', { type: 'upsert', table: T }],
    ['a delete without id', { type: 'delete', table: T }],
    ['an unknown table', { type: 'delete', table: 'comptes', id: 'x' }],
    ['an unknown type', { type: 'vider', table: T, id: 'x' }],
  ])('%s is dropped without effect', async (_nom, m) => {
    await garderMutations([m]);
    expect(await appliquerEnAttente()).toBe(0);
    expect(await mutationsEnAttente()).toEqual([]);
    expect(await lireJournal()).toEqual([]);
  });
});

describe('pull cycle', () => {
  const globale = globalThis as { __VESTRA_PONT__?: unknown };
  let appels: { commande: string; args: Record<string, unknown> }[];
  let tirages: unknown[];

  beforeEach(() => {
    vi.resetModules();
    appels = [];
    tirages = [];
    globale.__VESTRA_PONT__ = {
      invoquer: async (commande: string, args: Record<string, unknown>) => {
        appels.push({ commande, args });
        if (commande === 'etat_serveur_wifi')
          return JSON.stringify({ actif: true, url_base: 'http://192.168.1.20:47820' });
        if (commande === 'tirer_mutations_wifi') return JSON.stringify(tirages.shift() ?? { mutations: [] });
        return JSON.stringify({ ok: true });
      },
    };
  });
  let courant: { debrancher: () => void } | null = null;
  afterEach(() => {
    courant?.debrancher();
    delete globale.__VESTRA_PONT__;
  });

  async function module() {
    const m = await import('./equipe');
    courant = m;
    const liens = {
      recompter: vi.fn(async () => {}),
      rechargerComptes: vi.fn(async () => {}),
      identite: () => fusionnerIdentite(null),
    };
    await m.brancher(liens);
    return { m, liens };
  }
  const poussees = () => appels.filter((a) => a.commande === 'maj_snapshot_wifi');

  it('applies a batch under the collaborator, stores accounts and invitations, and pushes a snapshot', async () => {
    const { m, liens } = await module();
    await transaction(['comptes'], 'readwrite', (tx) =>
      Promise.all([
        requete(
          tx.objectStore('comptes').put({ id: 'c9', identifiant: 'awa', role: 'operateur', actif: true, sel: 'a' }),
        ),
        requete(tx.objectStore('comptes').put({ id: 'c8', identifiant: 'ibra', actif: false, reconnect_secret: '' })),
      ]),
    );
    tirages.push({
      mutations: [
        { type: 'upsert', table: T, record: vente('v1', 'op-1', 'VTE-1'), utilisateur: 'awa' },
        { type: 'upsert', table: T, record: vente('v2', 'op-2', 'VTE-2') },
      ],
      // Only what the server changed itself is taken; active flag and role stay the page's.
      comptes_maj: [
        { id: 'c9', sel: 'b', actif: false, role: 'gestionnaire' },
        { id: 'c8', reconnect_secret: 'f00d' },
        { id: 'inconnu', sel: 'c' },
      ],
      invitations_maj: [{ code: '123456', statut: 'consommee' }],
      sessions: [{ token: 't', identifiant: 'awa' }],
      revision: 7,
    });
    await m.tirerMutations();
    expect((await lireJournal()).map((e) => e.utilisateur)).toEqual(['awa', 'collab_wifi']);
    expect(await lireTout('comptes')).toEqual([
      { id: 'c8', identifiant: 'ibra', actif: false, reconnect_secret: '' },
      { id: 'c9', identifiant: 'awa', role: 'operateur', actif: true, sel: 'b' },
    ]);
    expect(m.lireEtatEquipe().invitations).toEqual([{ code: '123456', statut: 'consommee' }]);
    expect(m.lireEtatEquipe().serveur).toMatchObject({ actif: true, revision: 7, sessions: [{ token: 't' }] });
    expect(liens.recompter).toHaveBeenCalled();
    expect(liens.rechargerComptes).toHaveBeenCalled();
    const [p] = poussees();
    const snapshot = JSON.parse(String(p.args.snapshotJson));
    expect(Object.keys(snapshot)).toEqual([
      'app_nom',
      'app_version',
      'identifiant_paquet',
      'structure',
      'comptes',
      'invitations',
      'tables',
      'tombstones',
    ]);
    expect(snapshot.tables[T].map((f: Fiche) => f.id)).toEqual(['v1', 'v2']);
  });

  it('the same change pulled in two cycles changes the record once', async () => {
    const { m } = await module();
    const mutation = { type: 'upsert', table: T, record: vente('v1', 'op-1', 'VTE-1'), utilisateur: 'awa' };
    tirages.push({ mutations: [mutation] }, { mutations: [mutation] });
    await m.tirerMutations();
    await m.tirerMutations();
    expect((await lireTable(T)).map((f) => f.version_enregistrement)).toEqual([1]);
    expect(await lireJournal()).toHaveLength(1);
  });

  it('a batch handed over again before its confirmation is kept once, and confirmed', async () => {
    const { m } = await module();
    const avec = (seq: number, op: string) => ({
      seq,
      type: 'upsert',
      table: T,
      record: vente(`v${seq}`, op, `VTE-${seq}`),
      utilisateur: 'awa',
    });
    tirages.push(
      { mutations: [avec(1, 'op-1'), avec(2, 'op-2')], lot: 2 },
      { mutations: [avec(1, 'op-1'), avec(2, 'op-2'), avec(3, 'op-3')], lot: 3 },
    );
    await m.tirerMutations();
    // The page closed before the server dropped them: the same changes come again, then a new one.
    await enregistrerFiche(T, { id: 'v1', numero: 'CHANGEE' }, 'proprietaire');
    await m.tirerMutations();
    expect((await lireTable(T)).map((f) => [f.id, f.numero])).toEqual([
      ['v1', 'CHANGEE'],
      ['v2', 'VTE-2'],
      ['v3', 'VTE-3'],
    ]);
    expect(appels.filter((a) => a.commande === 'confirmer_mutations_wifi').map((a) => a.args)).toEqual([
      { lot: 2 },
      { lot: 3 },
    ]);
  });

  it('a server that counts again from 1 (its state was lost) still has its changes kept', async () => {
    const { m } = await module();
    const avec = (seq: number, id: string) => ({ seq, type: 'upsert', table: T, record: vente(id, `op-${id}`, id) });
    tirages.push({ mutations: [avec(40, 'a')], lot: 40 }, { mutations: [avec(1, 'b')], lot: 1 });
    await m.tirerMutations();
    await m.tirerMutations();
    expect((await lireTable(T)).map((f) => f.id)).toEqual(['a', 'b']);
  });

  it('an idle cycle pushes nothing; a change of this page does, at once', async () => {
    const { m } = await module();
    await m.tirerMutations();
    const apresPremier = poussees().length;
    await m.tirerMutations();
    await m.tirerMutations();
    expect(poussees().length).toBe(apresPremier);
    await enregistrerFiche(T, { numero: 'LOCALE' }, 'proprietaire');
    window.dispatchEvent(new Event('vestra-donnees-modifiees'));
    await m.tirerMutations();
    expect(poussees().length).toBe(apresPremier + 1);
    expect(JSON.parse(String(poussees().at(-1)!.args.snapshotJson)).tables[T]).toHaveLength(1);
  });

  it('runs one cycle at a time; a request during a cycle runs once more after it', async () => {
    const { m } = await module();
    appels = [];
    await Promise.all([m.tirerMutations(), m.tirerMutations(), m.tirerMutations()]);
    expect(appels.filter((a) => a.commande === 'tirer_mutations_wifi')).toHaveLength(2);
  });
});
