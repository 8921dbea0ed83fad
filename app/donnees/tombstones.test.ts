import { beforeEach, describe, expect, it } from 'vitest';
import { enregistrerFiche, lireTable, lireTombstones, supprimerFiches, type Tombstone } from './fiches';
import { lireJournal, verifierJournal } from './journal';
import { baseNeuve } from './test-outils';
import { appliquerTombstones, fusionListesTombstones, fusionnerTombstones } from './tombstones';

const m = (table: string, id: string, deleted_at = '2026-01-01T00:00:00.000Z'): Tombstone => ({
  table,
  id,
  deleted_at,
  deleted_by: 'awa',
});

beforeEach(baseNeuve);

describe('fusionListesTombstones', () => {
  it.each([
    ['empty lists', [], [], []],
    ['new keys go to the end', [m('t', 'a')], [m('t', 'b')], ['t|a', 't|b']],
    [
      'a known key is replaced in place',
      [m('t', 'a'), m('t', 'b')],
      [m('t', 'a', 'x'), m('u', 'a')],
      ['t|a', 't|b', 'u|a'],
    ],
    ['same id in another table is another key', [m('t', 'a')], [m('u', 'a')], ['t|a', 'u|a']],
    ['markers of unknown tables and empty ids are kept', [], [m('autre', ''), m('', 'z')], ['autre|', '|z']],
  ])('%s', (_nom, stockes, recus, cles) => {
    const r = fusionListesTombstones(stockes, recus);
    expect(r.map((t) => `${t.table}|${t.id}`)).toEqual(cles);
  });

  it('replacing keeps the received value', () => {
    expect(fusionListesTombstones([m('t', 'a')], [m('t', 'a', 'recu')])[0].deleted_at).toBe('recu');
  });

  it('keeps the last 2000 in merge order', () => {
    const stockes = Array.from({ length: 1500 }, (_, i) => m('t', `s${i}`));
    const recus = [m('t', 's0', 'recu'), ...Array.from({ length: 600 }, (_, i) => m('t', `r${i}`))];
    const r = fusionListesTombstones(stockes, recus);
    expect(r).toHaveLength(2000);
    // s0 kept its (oldest) place, so it is among the 100 dropped despite being received again.
    expect(r[0].id).toBe('s100');
    expect(r.at(-1)?.id).toBe('r599');
    expect(r.some((t) => t.id === 's0')).toBe(false);
  });
});

describe('appliquerTombstones', () => {
  it('deletes what the markers name whatever the version, journals the count, and keeps the markers that name a record', async () => {
    const a = await enregistrerFiche('clients_repertoire', { nom_complet: 'A' }, 'awa');
    await enregistrerFiche('clients_repertoire', { id: a.id, nom_complet: 'A modifié après' }, 'awa');
    const b = await enregistrerFiche('ventes_factures', { numero: 'V1' }, 'awa');
    const n = await appliquerTombstones(
      [m('clients_repertoire', a.id), m('ventes_factures', 'absent'), m('inconnue', b.id), m('ventes_factures', '')],
      'bintou',
    );
    expect(n).toBe(1);
    expect(await lireTable('clients_repertoire')).toEqual([]);
    expect((await lireTable('ventes_factures')).map((f) => f.id)).toEqual([b.id]);
    expect((await lireTombstones()).map((t) => `${t.table}|${t.id}`)).toEqual([
      `clients_repertoire|${a.id}`,
      'ventes_factures|absent',
    ]);
    const derniere = (await lireJournal()).at(-1)!;
    expect([derniere.utilisateur, derniere.action, derniere.cible, derniere.details]).toEqual([
      'bintou',
      'SYNC_TOMBSTONES',
      'sync_locale',
      'nb=1',
    ]);
    expect((await verifierJournal()).intact).toBe(true);
  });

  it('writes no journal entry when nothing was deleted, yet merges the markers', async () => {
    await appliquerTombstones([m('ventes_factures', 'absent')], 'awa');
    expect(await lireJournal()).toEqual([]);
    expect(await lireTombstones()).toHaveLength(1);
  });

  it('fusionnerTombstones stores the merged list after this device’s own markers', async () => {
    const v = await enregistrerFiche('ventes_factures', { numero: 'V1' }, 'awa');
    await supprimerFiches('ventes_factures', [v.id], 'awa');
    const liste = await fusionnerTombstones([m('clients_repertoire', 'x')]);
    expect(liste.map((t) => t.id)).toEqual([v.id, 'x']);
    expect(await lireTombstones()).toEqual(liste);
  });
});
