import { beforeEach, describe, expect, it } from 'vitest';
import { TABLES_MODULES } from '../donnees/catalogue';
import { enregistrerFiche, genererExemples, lireTable, lireTombstones, supprimerFiches } from '../donnees/fiches';
import { lireJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import { construirePaquet, importerPaquet, messageImport, nomFichierPaquet, textePaquet } from './paquet';

beforeEach(baseNeuve);

const exporter = async () => textePaquet(await construirePaquet('ORV-abc123', new Date('2026-05-01T10:00:00.000Z')));

describe('package export', () => {
  it('holds the tables in catalogue order by id, without training records, and every marker', async () => {
    await genererExemples('awa');
    for (const id of ['c-b', 'c-a']) await enregistrerFiche('clients_repertoire', { id, nom_complet: id }, 'awa');
    await enregistrerFiche('clients_repertoire', { id: 'c-f', nom_complet: 'formation' }, 'awa', true);
    const v = await enregistrerFiche('ventes_factures', { numero: 'V-9' }, 'awa');
    await supprimerFiches('ventes_factures', [v.id, 'jamais-vu'], 'awa');
    const texte = await exporter();
    const p = JSON.parse(texte);
    expect(texte).toBe(JSON.stringify(p, null, 2));
    expect(Object.keys(p)).toEqual(['version_format', 'appareil_emetteur', 'genere_le', 'tables', 'tombstones']);
    expect([p.version_format, p.appareil_emetteur, p.genere_le]).toEqual([1, 'ORV-abc123', '2026-05-01T10:00:00.000Z']);
    expect(Object.keys(p.tables)).toEqual([...TABLES_MODULES]);
    const ids = p.tables.clients_repertoire.map((f: { id: string }) => f.id);
    expect(ids).toEqual([...ids].sort());
    expect(ids).toContain('c-a');
    expect(ids).not.toContain('c-f');
    expect(p.tables.ventes_factures.some((f: { est_exemple: boolean }) => f.est_exemple)).toBe(true);
    expect(p.tombstones.map((t: { id: string }) => t.id)).toEqual([v.id, 'jamais-vu']);
    expect(nomFichierPaquet(1700000000000)).toBe('sync-orv-1700000000000.json');
  });

  it('an empty store gives empty arrays, exactly as JSON.stringify writes them', async () => {
    const texte = await exporter();
    expect(texte).toBe(JSON.stringify(JSON.parse(texte), null, 2));
  });
});

describe('package import', () => {
  it('importing what this device just exported reports zeros and changes nothing', async () => {
    await genererExemples('awa');
    await supprimerFiches('ventes_factures', ['ex-module1-1'], 'awa');
    const avant = await Promise.all(TABLES_MODULES.map((t) => lireTable(t)));
    const journal = await lireJournal();
    const r = await importerPaquet(await exporter(), 'awa');
    expect(messageImport(r)).toBe(
      'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.',
    );
    expect(await Promise.all(TABLES_MODULES.map((t) => lireTable(t)))).toEqual(avant);
    expect(await lireJournal()).toEqual(journal);
  });

  it('applies markers before records: a marker and a record with the same id end with the record present', async () => {
    await enregistrerFiche('clients_repertoire', { id: 'x', nom_complet: 'Ici' }, 'awa');
    const distant = { id: 'x', nom_complet: 'Là-bas', version_enregistrement: 1, op_uuid: 'op-d' };
    const r = await importerPaquet(
      JSON.stringify({
        tables: { clients_repertoire: [distant] },
        tombstones: [{ table: 'clients_repertoire', id: 'x', deleted_at: 'z', deleted_by: 'b' }],
      }),
      'awa',
    );
    expect([r.supprimes, r.ajoutes]).toEqual([1, 1]);
    expect(await lireTable('clients_repertoire')).toEqual([distant]);
  });

  it('writes added and replaced records exactly as the package holds them, and returns conflicts', async () => {
    await enregistrerFiche('clients_repertoire', { id: 'a', nom_complet: 'A' }, 'awa');
    await enregistrerFiche('clients_repertoire', { id: 'b', nom_complet: 'B' }, 'awa');
    const [a, b] = await lireTable('clients_repertoire');
    const plusRecent = { ...a, nom_complet: 'A v3', version_enregistrement: 3, op_uuid: 'op-x', modifie_le: 'm' };
    const concurrent = { ...b, nom_complet: 'B ailleurs' };
    const nouveau = { id: 'c', nom_complet: 'C', version_enregistrement: 7, est_exemple: true };
    const r = await importerPaquet(
      JSON.stringify({ tables: { clients_repertoire: [plusRecent, concurrent, nouveau], autre: [{ id: 'q' }] } }),
      'awa',
    );
    expect([r.ajoutes, r.remplaces, r.supprimes]).toEqual([1, 1, 0]);
    expect(r.conflits).toEqual([
      { table: 'clients_repertoire', id: 'b', local: b, distant: concurrent, source: 'paquet' },
    ]);
    expect(await lireTable('clients_repertoire')).toEqual([plusRecent, b, nouveau]);
  });

  it.each([
    ['not JSON', '{"tables": '],
    ['a record without an identifier', JSON.stringify({ tables: { ventes_factures: [{ numero: 'X' }] } })],
  ])('fails on %s', async (_nom, texte) => {
    await expect(importerPaquet(texte, 'awa')).rejects.toThrow();
  });

  it.each([
    ['an array', '[]'],
    ['members of the wrong type', JSON.stringify({ tables: [1], tombstones: {} })],
    ['a table member that is not an array', JSON.stringify({ tables: { ventes_factures: { id: 'x' } } })],
  ])('skips %s and reports zeros', async (_nom, texte) => {
    expect(await importerPaquet(texte, 'awa')).toEqual({ ajoutes: 0, remplaces: 0, supprimes: 0, conflits: [] });
  });

  it('a marker from the package joins this device’s list even when nothing matched', async () => {
    await importerPaquet(
      JSON.stringify({ tombstones: [{ table: 'ventes_factures', id: 'absent', deleted_at: 'z', deleted_by: 'b' }] }),
      'awa',
    );
    expect((await lireTombstones()).map((t) => t.id)).toEqual(['absent']);
  });
});
