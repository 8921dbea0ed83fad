// @vitest-environment jsdom
import { IDBObjectStore } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import regles from '../../regles/droits_versions.json';
import { lireTout, requete, transaction } from '../donnees/base';
import { enregistrerFiche, lireTable, lireTombstones } from '../donnees/fiches';
import { fusionnerIdentite } from '../donnees/identite';
import { lireJournal, verifierJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import type { Fiche } from '../donnees/types';
import { appliquerEnAttente, garderMutations, mutationsEnAttente } from './enAttente';
import { creerEquipe, type Equipe } from './equipe';
import { lireEtat, lireTirage } from './serveurWifi';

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
    expect((await appliquerEnAttente()).appliquees).toBe(2);
    expect((await appliquerEnAttente()).appliquees).toBe(0);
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
    expect((await appliquerEnAttente()).appliquees).toBe(2);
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
    expect((await appliquerEnAttente()).appliquees).toBe(0);
    expect(await mutationsEnAttente()).toEqual([]);
    expect(await lireJournal()).toEqual([]);
  });
});

describe("a team device's change applied on the principal", () => {
  interface CasVersion {
    cas: string;
    stockee: boolean;
    versionStockee?: unknown;
    base?: unknown;
    force?: boolean;
    attendu: { version?: number; conflit?: boolean };
  }
  const ecrireBrut = (f: Record<string, unknown>) =>
    transaction([T], 'readwrite', (tx) => requete(tx.objectStore(T).put(f)));

  // The cases the team server applies: the owner's copy takes the version the device was told.
  it.each((regles.versions as CasVersion[]).map((c) => [c.cas, c] as const))('%s', async (_nom, c) => {
    if (c.stockee) {
      await ecrireBrut({
        id: 'v1',
        numero: 'AVANT',
        op_uuid: 'op-avant',
        ...('versionStockee' in c ? { version_enregistrement: c.versionStockee } : {}),
      });
    }
    await garderMutations([
      {
        type: 'upsert',
        table: T,
        // The version the device or its server wrote in the record is not the principal's word.
        record: { id: 'v1', op_uuid: 'op-1', numero: 'APRES', version_enregistrement: 99 },
        utilisateur: 'awa',
        ...('base' in c ? { base_version: c.base } : {}),
        ...(c.force ? { force: true } : {}),
      },
    ]);
    const bilan = await appliquerEnAttente();
    const [stockee] = await lireTable(T);
    expect(await mutationsEnAttente()).toEqual([]);
    if (c.attendu.conflit) {
      expect(stockee).toMatchObject({ numero: 'AVANT', op_uuid: 'op-avant' });
      expect(bilan.conflits).toEqual([
        expect.objectContaining({
          table: T,
          id: 'v1',
          source: 'wifi',
          distant: expect.objectContaining({ numero: 'APRES' }),
        }),
      ]);
      expect((await lireJournal()).map((e) => e.action)).toEqual(['CONFLIT_EQUIPE']);
    } else {
      expect(stockee).toMatchObject({ numero: 'APRES', version_enregistrement: c.attendu.version });
      expect(bilan.conflits).toEqual([]);
    }
    expect((await verifierJournal()).intact).toBe(true);
  });

  it('works out computed fields again and keeps the flags and versions the principal holds', async () => {
    await ecrireBrut({
      id: 'ex-1',
      numero: 'EX',
      quantite: 1,
      prix_unitaire: 100,
      montant_total: 100,
      est_exemple: true,
      version_enregistrement: 2,
      cree_le: '2026-01-01T00:00:00.000Z',
    });
    await garderMutations([
      {
        type: 'upsert',
        table: T,
        record: {
          id: 'v-neuve',
          op_uuid: 'op-1',
          quantite: 1,
          prix_unitaire: 100,
          montant_total: 5_000_000,
          est_exemple: true,
          est_formation: true,
        },
        utilisateur: 'awa',
      },
      {
        type: 'upsert',
        table: T,
        record: { id: 'ex-1', op_uuid: 'op-2', quantite: 3, montant_total: 1, cree_le: '2020-01-01T00:00:00.000Z' },
        utilisateur: 'awa',
        base_version: 2,
      },
    ]);
    await appliquerEnAttente();
    const parId = new Map((await lireTable(T)).map((f) => [f.id, f]));
    expect(parId.get('v-neuve')).toMatchObject({
      montant_total: 100,
      est_exemple: false,
      est_formation: false,
      version_enregistrement: 1,
    });
    // A sample stays a sample: "Effacer les exemples" still knows it; its creation time stays.
    expect(parId.get('ex-1')).toMatchObject({
      montant_total: 300,
      est_exemple: true,
      version_enregistrement: 3,
      cree_le: '2026-01-01T00:00:00.000Z',
    });
  });

  it.each([
    ['a value that is an object', { id: 'v1', op_uuid: 'op-1', client_nom: { toString: 1 } }],
    ['a text far too long', { id: 'v1', op_uuid: 'op-1', observations: 'x'.repeat(100_000) }],
    ['a record without id', { op_uuid: 'op-1', numero: 'A' }],
    ['a record that is a list', [1, 2]],
  ])('%s is refused: journalled, nothing stored, gone from the list', async (_nom, record) => {
    await garderMutations([{ type: 'upsert', table: T, record, utilisateur: 'awa' }]);
    const bilan = await appliquerEnAttente();
    expect(bilan.refus).toHaveLength(1);
    expect(bilan.appliquees).toBe(0);
    expect(await lireTable(T)).toEqual([]);
    expect(await mutationsEnAttente()).toEqual([]);
    const journal = await lireJournal();
    expect(journal.map((e) => [e.utilisateur, e.action])).toEqual([['awa', 'MODIFICATION_EQUIPE_REFUSEE']]);
    expect(journal[0].details).toBe(bilan.refus[0]);
  });
});

describe('pull cycle', () => {
  let appels: { commande: string; args: Record<string, unknown> }[];
  let tirages: unknown[];
  let ticks: (() => void)[];
  let courant: Equipe | null = null;

  beforeEach(() => {
    appels = [];
    tirages = [];
    ticks = [];
  });
  afterEach(() => {
    courant?.debrancher();
    courant = null;
  });

  async function equipe(surConflits?: (e: readonly unknown[]) => void) {
    const m = creerEquipe({
      serveur: {
        tirer: async () => {
          appels.push({ commande: 'tirer', args: {} });
          return lireTirage(tirages.shift() ?? { mutations: [] });
        },
        confirmer: async (lot) => void appels.push({ commande: 'confirmer', args: { lot } }),
        majSnapshot: async (snapshotJson) => void appels.push({ commande: 'maj', args: { snapshotJson } }),
        etat: async () => lireEtat({ actif: true, url_base: 'http://192.168.1.20:47820' }),
      },
      repeter: (fn) => {
        ticks.push(fn);
        return () => (ticks = ticks.filter((t) => t !== fn));
      },
      hote: () => true,
    });
    courant = m;
    const liens = {
      recompter: vi.fn(async () => {}),
      rechargerComptes: vi.fn(async () => {}),
      identite: () => fusionnerIdentite(null),
      ajouterConflits: vi.fn(surConflits ?? (() => {})),
    };
    await m.brancher(liens);
    await m.tirerMutations();
    return { m, liens };
  }
  const poussees = () => appels.filter((a) => a.commande === 'maj');

  it('applies a batch under the collaborator, stores accounts and invitations, and pushes a snapshot', async () => {
    await transaction(['comptes'], 'readwrite', (tx) =>
      Promise.all([
        requete(
          tx.objectStore('comptes').put({ id: 'c9', identifiant: 'awa', role: 'operateur', actif: true, sel: 'a' }),
        ),
        requete(tx.objectStore('comptes').put({ id: 'c8', identifiant: 'ibra', actif: false, reconnect_secret: '' })),
      ]),
    );
    const { m, liens } = await equipe();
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
    const snapshot = JSON.parse(String(poussees().at(-1)!.args.snapshotJson));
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
    expect(snapshot.comptes.find((c: { id: string }) => c.id === 'c9').sel).toBe('b');
  });

  it('the same change pulled in two cycles changes the record once', async () => {
    const { m } = await equipe();
    const mutation = { type: 'upsert', table: T, record: vente('v1', 'op-1', 'VTE-1'), utilisateur: 'awa' };
    tirages.push({ mutations: [mutation] }, { mutations: [mutation] });
    await m.tirerMutations();
    await m.tirerMutations();
    expect((await lireTable(T)).map((f) => f.version_enregistrement)).toEqual([1]);
    expect(await lireJournal()).toHaveLength(1);
  });

  it('a batch handed over again before its confirmation is kept once, and confirmed', async () => {
    const { m } = await equipe();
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
    expect(appels.filter((a) => a.commande === 'confirmer').map((a) => a.args)).toEqual([{ lot: 2 }, { lot: 3 }]);
  });

  it('a server that counts again from 1 (its state was lost) still has its changes kept', async () => {
    const { m } = await equipe();
    const avec = (seq: number, id: string) => ({ seq, type: 'upsert', table: T, record: vente(id, `op-${id}`, id) });
    tirages.push({ mutations: [avec(40, 'a')], lot: 40 }, { mutations: [avec(1, 'b')], lot: 1 });
    await m.tirerMutations();
    await m.tirerMutations();
    expect((await lireTable(T)).map((f) => f.id)).toEqual(['a', 'b']);
  });

  it('an idle cycle pushes nothing; a committed write of this page pushes at once, without being told', async () => {
    const { m } = await equipe();
    const apresPremier = poussees().length;
    ticks[0]();
    await m.tirerMutations();
    expect(poussees().length).toBe(apresPremier);
    await enregistrerFiche(T, { numero: 'LOCALE' }, 'proprietaire');
    // The write signal started a cycle; joining it waits for its end.
    await m.tirerMutations();
    expect(poussees().length).toBe(apresPremier + 1);
    expect(JSON.parse(String(poussees().at(-1)!.args.snapshotJson)).tables[T]).toHaveLength(1);
  });

  it('runs one cycle at a time; a request during a cycle runs once more after it', async () => {
    const { m } = await equipe();
    appels = [];
    await Promise.all([m.tirerMutations(), m.tirerMutations(), m.tirerMutations()]);
    expect(appels.filter((a) => a.commande === 'tirer')).toHaveLength(2);
  });

  it('the clock drives the cycle while the server runs, and stops with it', async () => {
    const { m } = await equipe();
    expect(ticks).toHaveLength(1);
    m.definirEtatServeur({ ...m.lireEtatEquipe().serveur, actif: false });
    expect(ticks).toHaveLength(0);
  });

  it("a change to a record the owner changed after the server's copy is shown as a conflict", async () => {
    const { m, liens } = await equipe();
    await enregistrerFiche(T, { id: 'v1', numero: 'V1' }, 'proprietaire');
    await enregistrerFiche(T, { id: 'v1', numero: 'PROPRIETAIRE' }, 'proprietaire');
    tirages.push({
      mutations: [
        {
          seq: 1,
          type: 'upsert',
          table: T,
          record: { id: 'v1', op_uuid: 'op-t', numero: 'TELEPHONE' },
          base_version: 1,
          utilisateur: 'awa',
        },
      ],
      lot: 1,
    });
    await m.tirerMutations();
    expect(liens.ajouterConflits).toHaveBeenCalledWith([
      expect.objectContaining({
        id: 'v1',
        source: 'wifi',
        local: expect.objectContaining({ numero: 'PROPRIETAIRE', version_enregistrement: 2 }),
        distant: expect.objectContaining({ numero: 'TELEPHONE' }),
      }),
    ]);
    expect((await lireTable(T))[0].numero).toBe('PROPRIETAIRE');
  });

  it('a refused change leaves a notice on the team screen', async () => {
    const { m } = await equipe();
    tirages.push({
      mutations: [{ type: 'upsert', table: T, record: { id: 'v1', op_uuid: 'o', numero: { toString: 1 } } }],
    });
    await m.tirerMutations();
    expect(m.lireEtatEquipe().message).toMatch(/^Modification d'un collaborateur refusée : /);
    expect(await lireTable(T)).toEqual([]);
  });
});
