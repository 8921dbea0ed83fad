import { beforeEach, describe, expect, it, vi } from 'vitest';
import { lireTout } from './base';
import {
  effacerExemples,
  enregistrerFiche,
  enregistrerFiches,
  genererExemples,
  lireTable,
  lireTombstones,
  supprimerFiches,
} from './fiches';
import { lireJournal, verifierJournal } from './journal';
import { IDBObjectStore } from 'fake-indexeddb';
import { baseNeuve } from './test-outils';
import type { Fiche } from './types';

const T = 'ventes_factures';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

beforeEach(baseNeuve);

describe('enregistrerFiche', () => {
  it('creates version 1 with equal timestamps and a CREATION entry', async () => {
    const f = await enregistrerFiche(T, { numero: 'VTE-1', quantite: 2 }, 'awa');
    expect(f.id).toMatch(UUID);
    expect(f.op_uuid).toMatch(UUID);
    expect(f.version_enregistrement).toBe(1);
    expect(f.cree_le).toBe(f.modifie_le);
    expect(f.est_formation).toBe(false);
    const [e] = await lireJournal();
    expect([e.utilisateur, e.action, e.cible, e.details]).toEqual(['awa', 'CREATION', `${T}:${f.id}`, 'version=1']);
  });

  it('replays the same op_uuid idempotently', async () => {
    const a = await enregistrerFiche(T, { id: 'v1', op_uuid: 'op-1', numero: 'A' }, 'awa');
    const b = await enregistrerFiche(T, { id: 'v1', op_uuid: 'op-1', numero: 'B' }, 'awa');
    expect(b).toEqual(a);
    expect((await lireTable(T))[0].numero).toBe('A');
    expect(await lireJournal()).toHaveLength(1);
  });

  it('merges a new save over the stored record and raises the version', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      vi.setSystemTime(new Date('2026-03-01T08:00:00.000Z'));
      await enregistrerFiche(T, { id: 'v1', numero: 'A', client_nom: 'Awa', est_exemple: true }, 'awa');
      vi.setSystemTime(new Date('2026-03-02T09:30:00.000Z'));
      const f = await enregistrerFiche(T, { id: 'v1', quantite: 4, version_enregistrement: 99, cree_le: 'x' }, 'ben');
      expect(f).toMatchObject({
        numero: 'A',
        client_nom: 'Awa',
        quantite: 4,
        est_exemple: true,
        version_enregistrement: 2,
        cree_le: '2026-03-01T08:00:00.000Z',
        modifie_le: '2026-03-02T09:30:00.000Z',
      });
      const entrees = await lireJournal();
      expect(entrees.map((e) => [e.action, e.details, e.utilisateur])).toEqual([
        ['CREATION', 'version=1', 'awa'],
        ['MODIFICATION', 'version=2', 'ben'],
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps keys the catalogue does not list', async () => {
    await enregistrerFiche(T, { id: 'v1', champ_distant: 'gardé' }, 'awa');
    expect((await lireTable(T))[0].champ_distant).toBe('gardé');
  });

  it('saves training records without journal and without touching tombstones', async () => {
    await supprimerFiches(T, ['v1'], 'awa');
    const f = await enregistrerFiche(T, { id: 'v1', numero: 'F' }, 'awa', true);
    expect(f.est_formation).toBe(true);
    expect(await lireTombstones()).toHaveLength(1);
    expect((await lireJournal()).map((e) => e.action)).toEqual(['SUPPRESSION_GROUPEE']);
  });

  it('refuses a table that is not a module table', async () => {
    await expect(enregistrerFiche('comptes', { id: 'x' }, 'awa')).rejects.toThrow(/Table inconnue/);
    await expect(supprimerFiches('inconnue', ['x'], 'awa')).rejects.toThrow(/Table inconnue/);
  });
});

describe('enregistrerFiches', () => {
  it('saves each record as enregistrerFiche would, with its own chained journal entry', async () => {
    await enregistrerFiche(T, { id: 'a', numero: 'A' }, 'awa');
    await supprimerFiches(T, ['b', 'c'], 'awa');
    const r = await enregistrerFiches(
      T,
      [{ numero: 'N1' }, { id: 'a', quantite: 3 }, { id: 'b', numero: 'B' }, { numero: 'N2' }],
      'ben',
    );
    expect(r.map((f) => [f.numero, f.version_enregistrement, f.est_formation])).toEqual([
      ['N1', 1, false],
      ['A', 2, false],
      ['B', 1, false],
      ['N2', 1, false],
    ]);
    expect(r[0].id).toMatch(UUID);
    expect(r[1].quantite).toBe(3);
    expect(await lireTable(T)).toHaveLength(4);
    // The re-created record leaves the deletion markers; the other marker stays.
    expect((await lireTombstones()).map((t) => t.id)).toEqual(['c']);
    const entrees = (await lireJournal()).slice(2);
    expect(entrees.map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['ben', 'CREATION', `${T}:${r[0].id}`, 'version=1'],
      ['ben', 'MODIFICATION', `${T}:a`, 'version=2'],
      ['ben', 'CREATION', `${T}:b`, 'version=1'],
      ['ben', 'CREATION', `${T}:${r[3].id}`, 'version=1'],
    ]);
    expect(await verifierJournal()).toEqual({ intact: true, total: 6 });
  });

  it('replays an operation already applied, also within the same batch', async () => {
    const r = await enregistrerFiches(
      T,
      [
        { id: 'v', op_uuid: 'op-1', numero: 'A' },
        { id: 'v', op_uuid: 'op-1', numero: 'B' },
      ],
      'awa',
    );
    expect(r[1]).toEqual(r[0]);
    expect((await lireTable(T)).map((f) => f.numero)).toEqual(['A']);
    expect(await lireJournal()).toHaveLength(1);
  });

  it.each([
    ['an empty list', [], false, 0],
    ['training records', [{ id: 'x', numero: 'F' }, { numero: 'G' }], true, 2],
  ])('%s: no journal entry, markers untouched', async (_nom, liste, formation, nombre) => {
    await supprimerFiches(T, ['x'], 'awa');
    const r = await enregistrerFiches(T, liste, 'awa', formation);
    expect(r).toHaveLength(nombre);
    expect(r.every((f) => f.est_formation === true)).toBe(true);
    expect(await lireTable(T)).toHaveLength(nombre);
    expect(await lireTombstones()).toHaveLength(1);
    expect((await lireJournal()).map((e) => e.action)).toEqual(['SUPPRESSION_GROUPEE']);
  });

  const proto = IDBObjectStore.prototype;
  const ajouterOriginal = proto.add;
  const ecrireOriginal = proto.put;
  it.each([
    [
      'the third journal entry cannot be added',
      () => {
        let ajouts = 0;
        proto.add = function (this: IDBObjectStore, ...args: unknown[]) {
          if (this.name === 'journal' && ++ajouts === 3) throw new DOMException('disque plein', 'QuotaExceededError');
          return ajouterOriginal.apply(this, args as Parameters<IDBObjectStore['add']>);
        };
      },
    ],
    [
      'the engine refuses a record write after the call returned',
      () => {
        // An add over an existing key fails in the engine, as a full disk would.
        proto.put = function (this: IDBObjectStore, ...args: unknown[]) {
          const [valeur] = args as Parameters<IDBObjectStore['put']>;
          if (this.name === T && (valeur as Fiche).numero === 'après') return ajouterOriginal.call(this, valeur);
          return ecrireOriginal.apply(this, args as Parameters<IDBObjectStore['put']>);
        };
      },
    ],
  ])('%s: none of the batch is written', async (_cas, saboter) => {
    await enregistrerFiche(T, { id: 'a', numero: 'avant' }, 'awa');
    await supprimerFiches(T, ['b'], 'awa');
    const avant = { fiches: await lireTable(T), t: await lireTombstones(), j: await lireJournal() };
    saboter();
    try {
      await expect(
        enregistrerFiches(T, [{ id: 'b', numero: 'recréée' }, { id: 'a', numero: 'après' }, { numero: 'N' }], 'awa'),
      ).rejects.toThrow();
    } finally {
      proto.add = ajouterOriginal;
      proto.put = ecrireOriginal;
    }
    expect({ fiches: await lireTable(T), t: await lireTombstones(), j: await lireJournal() }).toEqual(avant);
    expect((await verifierJournal()).intact).toBe(true);
  });
});

describe('supprimerFiches and tombstones', () => {
  it('does nothing for an empty list', async () => {
    expect(await supprimerFiches(T, [], 'awa')).toBe(0);
    expect(await lireJournal()).toHaveLength(0);
  });

  it('counts every id given and writes a tombstone for each', async () => {
    await enregistrerFiche(T, { id: 'a' }, 'awa');
    await enregistrerFiche(T, { id: 'b' }, 'awa');
    expect(await supprimerFiches(T, ['a', 'b', 'absent'], 'ben')).toBe(3);
    expect(await lireTable(T)).toHaveLength(0);
    const t = await lireTombstones();
    expect(t.map((x) => [x.table, x.id, x.deleted_by])).toEqual([
      [T, 'a', 'ben'],
      [T, 'b', 'ben'],
      [T, 'absent', 'ben'],
    ]);
    const dernier = (await lireJournal()).at(-1)!;
    expect([dernier.action, dernier.cible, dernier.details]).toEqual(['SUPPRESSION_GROUPEE', T, 'nb=3']);
  });

  it('re-deleting keeps the tombstone position with the new time and user', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      vi.setSystemTime(new Date('2026-01-01T00:00:00.000Z'));
      await supprimerFiches(T, ['a', 'b'], 'awa');
      vi.setSystemTime(new Date('2026-01-02T00:00:00.000Z'));
      await supprimerFiches(T, ['a'], 'ben');
      const t = await lireTombstones();
      expect(t.map((x) => [x.id, x.deleted_at, x.deleted_by])).toEqual([
        ['a', '2026-01-02T00:00:00.000Z', 'ben'],
        ['b', '2026-01-01T00:00:00.000Z', 'awa'],
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('re-creation after deletion is a CREATION at version 1 and clears the tombstone', async () => {
    await enregistrerFiche(T, { id: 'a' }, 'awa');
    await enregistrerFiche(T, { id: 'a', numero: '2' }, 'awa');
    await supprimerFiches(T, ['a'], 'awa');
    const f = await enregistrerFiche(T, { id: 'a', numero: '3' }, 'awa');
    expect(f.version_enregistrement).toBe(1);
    expect(await lireTombstones()).toEqual([]);
    expect((await lireJournal()).at(-1)!.action).toBe('CREATION');
  });

  it('caps the list at 2000, dropping the oldest', async () => {
    const ids = Array.from({ length: 2001 }, (_, i) => `id-${i}`);
    await supprimerFiches(T, ids.slice(0, 1500), 'awa');
    await supprimerFiches('clients_repertoire', ids.slice(1500), 'awa');
    const t = await lireTombstones();
    expect(t).toHaveLength(2000);
    expect(t[0].id).toBe('id-1');
    expect(t.at(-1)).toMatchObject({ table: 'clients_repertoire', id: 'id-2000' });
  });

  it('reads a damaged tombstone value as an empty list', async () => {
    const { ecrireObjet } = await import('./base');
    await ecrireObjet('meta', { cle: 'tombstones_sync', valeur: 'abîmé' });
    expect(await lireTombstones()).toEqual([]);
  });
});

describe('samples', () => {
  it('loads 15 once, then 0, and clears all but an edited one', async () => {
    expect(await genererExemples('awa')).toBe(15);
    expect(await genererExemples('awa')).toBe(0);
    const ventes = await lireTable(T);
    const premiere = ventes.find((f) => f.id === 'ex-module1-1') as Fiche;
    expect(premiere).toMatchObject({
      op_uuid: 'op-ex-module1-1',
      version_enregistrement: 1,
      est_exemple: true,
      montant_total: 225000,
      reste_a_payer: 180000,
    });
    expect(premiere.date_vente).toMatch(/^\d\d\/\d\d\/\d{4}$/);
    // The form clears the sample flag when a sample is edited.
    await enregistrerFiche('clients_repertoire', { id: 'ex-module2-2', est_exemple: false, ville: 'Ouesso' }, 'awa');
    expect(await effacerExemples('awa')).toBe(14);
    expect((await lireTable('clients_repertoire')).map((f) => f.id)).toEqual(['ex-module2-2']);
    expect(await lireTombstones()).toEqual([]);
    const actions = (await lireJournal()).map((e) => `${e.action}:${e.cible}:${e.details}`);
    expect(actions).toEqual([
      'GENERATION_EXEMPLES:tous_modules:nb=15',
      'GENERATION_EXEMPLES:tous_modules:nb=0',
      'MODIFICATION:clients_repertoire:ex-module2-2:version=2',
      'EFFACEMENT_EXEMPLES:tous_modules:nb=14',
    ]);
    expect((await verifierJournal()).intact).toBe(true);
  });
});

describe('atomicity', () => {
  it('a failing journal write leaves record, markers and journal as they were', async () => {
    await enregistrerFiche(T, { id: 'a', numero: 'avant' }, 'awa');
    await supprimerFiches(T, ['b'], 'awa');
    const avant = { fiches: await lireTable(T), t: await lireTombstones(), j: await lireJournal() };
    const proto = IDBObjectStore.prototype;
    const ajouterOriginal = proto.add;
    proto.add = function (this: IDBObjectStore, ...args: unknown[]) {
      if (this.name === 'journal') throw new DOMException('disque plein', 'QuotaExceededError');
      return ajouterOriginal.apply(this, args as Parameters<IDBObjectStore['add']>);
    };
    try {
      await expect(enregistrerFiche(T, { id: 'a', numero: 'après' }, 'awa')).rejects.toThrow(/disque plein/);
      await expect(enregistrerFiche(T, { id: 'b', numero: 'recréée' }, 'awa')).rejects.toThrow(/disque plein/);
      await expect(supprimerFiches(T, ['a'], 'awa')).rejects.toThrow(/disque plein/);
    } finally {
      proto.add = ajouterOriginal;
    }
    expect({ fiches: await lireTable(T), t: await lireTombstones(), j: await lireJournal() }).toEqual(avant);
    expect(await lireTout('journal')).toHaveLength(2);
  });
});
