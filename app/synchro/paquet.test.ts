import { beforeEach, describe, expect, it } from 'vitest';
import { TABLES_MODULES } from '../donnees/catalogue';
import { enregistrerFiche, genererExemples, lireTable, lireTombstones, supprimerFiches } from '../donnees/fiches';
import { lireJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import {
  MSG_CHANGE_PENDANT,
  MSG_ECHEC_STOCKAGE,
  MSG_INVALIDE,
  MSG_PAS_UN_PAQUET,
  MSG_SAUVEGARDE,
  PaquetRefuse,
  construirePaquet,
  importerPaquet,
  messageEchecImport,
  messageImport,
  nomFichierPaquet,
  textePaquet,
} from './paquet';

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
    ['not JSON', '{"tables": ', MSG_INVALIDE],
    ['an array', '[]', MSG_INVALIDE],
    ['members of the wrong type', JSON.stringify({ tables: [1], tombstones: {} }), MSG_PAS_UN_PAQUET],
    ['an object with neither tables nor markers', JSON.stringify({ version_format: 1 }), MSG_PAS_UN_PAQUET],
    [
      'an encrypted backup',
      JSON.stringify({
        version: 1,
        algorithme: 'AES-256-GCM',
        kdf: 'PBKDF2-SHA-256',
        iterations: 600000,
        sel: [1],
        iv: [2],
        donnees: [3],
      }),
      MSG_SAUVEGARDE,
    ],
    [
      'a record without an identifier',
      JSON.stringify({ tables: { ventes_factures: [{ id: 'a' }, { numero: 'VTE-2026-0007' }] } }),
      "Paquet refusé : Ventes et facturation, fiche n° 2 (VTE-2026-0007) — Identifiant d'enregistrement manquant. Rien n'a été modifié.",
    ],
    [
      'a record holding an object',
      JSON.stringify({ tables: { clients_repertoire: [{ id: 'c-1', nom_complet: { toString: 1 } }] } }),
      "Paquet refusé : Clients et répertoire, fiche n° 1 (c-1) — Valeur refusée pour le champ « nom_complet » : un texte, un nombre, oui/non ou rien est attendu. Rien n'a été modifié.",
    ],
    [
      'a marker of a module table without an id',
      JSON.stringify({
        tombstones: [
          { table: 'autre', id: 1 },
          { table: 'articles_stock', id: 7, deleted_at: 'z', deleted_by: 'b' },
        ],
      }),
      "Paquet refusé : le marqueur de suppression n° 2 (Stocks et articles) est invalide. Rien n'a été modifié.",
    ],
    [
      'more markers than a device keeps',
      JSON.stringify({
        tombstones: Array.from({ length: 2001 }, (_, i) => ({
          table: 'ventes_factures',
          id: `v${i}`,
          deleted_at: 'z',
          deleted_by: 'b',
        })),
      }),
      "Paquet refusé : 2001 marqueurs de suppression, 2000 au plus. Rien n'a été modifié.",
    ],
  ])('refuses %s with a message that says why', async (_nom, texte, message) => {
    const e = await importerPaquet(texte, 'awa').catch((x: unknown) => x);
    expect(e).toBeInstanceOf(PaquetRefuse);
    expect(messageEchecImport(e)).toBe(message);
  });

  it('skips a table member that is not an array and reports zeros', async () => {
    expect(await importerPaquet(JSON.stringify({ tables: { ventes_factures: { id: 'x' } } }), 'awa')).toEqual({
      ajoutes: 0,
      remplaces: 0,
      supprimes: 0,
      conflits: [],
    });
  });

  it('checks the whole package first: markers ahead of an invalid record change nothing', async () => {
    await genererExemples('awa');
    await enregistrerFiche('clients_repertoire', { id: 'garde', nom_complet: 'Gardé' }, 'awa');
    const avant = await Promise.all(TABLES_MODULES.map((t) => lireTable(t)));
    const marqueursAvant = await lireTombstones();
    const journal = await lireJournal();
    const paquet = {
      tombstones: [
        { table: 'clients_repertoire', id: 'garde', deleted_at: '2026-01-01T00:00:00.000Z', deleted_by: 'x' },
        { table: 'ventes_factures', id: 'ex-module1-1', deleted_at: '2026-01-01T00:00:00.000Z', deleted_by: 'x' },
      ],
      tables: {
        ventes_factures: [{ id: 'forge', numero: 'VTE-FORGE', montant_total: 5000000, version_enregistrement: 1 }],
        articles_stock: [
          { id: 'bon', designation: 'Bon' },
          { id: 'mauvais', designation: ['a'] },
        ],
      },
    };
    await expect(importerPaquet(JSON.stringify(paquet), 'awa')).rejects.toBeInstanceOf(PaquetRefuse);
    expect(await Promise.all(TABLES_MODULES.map((t) => lireTable(t)))).toEqual(avant);
    expect(await lireTombstones()).toEqual(marqueursAvant);
    expect(await lireJournal()).toEqual(journal);
  });

  it('a store failure half way through the writes leaves everything as it was', async () => {
    await enregistrerFiche('clients_repertoire', { id: 'garde', nom_complet: 'Gardé' }, 'awa');
    const avant = await lireTable('clients_repertoire');
    // The same key twice in one table is fine; a record the store cannot key is not.
    const paquet = {
      tombstones: [{ table: 'clients_repertoire', id: 'garde', deleted_at: 'z', deleted_by: 'b' }],
      tables: {
        clients_repertoire: [{ id: 'nouveau', nom_complet: 'N' }],
        articles_stock: [{ id: 'a1', designation: 'A' }],
      },
    };
    const { appliquerPaquet, verifierPaquet } = await import('./paquet');
    const verifie = verifierPaquet(paquet);
    // Sabotage after the check: a record whose key the store refuses.
    (verifie.tables[1].fiches[0] as { id: unknown }).id = { pas: 'une clé' };
    const e = await appliquerPaquet(verifie, 'awa').catch((x: unknown) => x);
    expect(messageEchecImport(e)).toBe(MSG_ECHEC_STOCKAGE);
    expect(await lireTable('clients_repertoire')).toEqual(avant);
    expect(await lireTable('articles_stock')).toEqual([]);
    expect(await lireTombstones()).toEqual([]);
  });

  it('a record changed here between the merge and the writes makes the run refuse, changing nothing', async () => {
    await enregistrerFiche('clients_repertoire', { id: 'c', nom_complet: 'Avant' }, 'awa');
    const [c] = await lireTable('clients_repertoire');
    const { appliquerPaquet, verifierPaquet } = await import('./paquet');
    const verifie = verifierPaquet({
      tables: { clients_repertoire: [{ ...c, nom_complet: 'Du paquet', version_enregistrement: 5 }] },
    });
    const course = appliquerPaquet(verifie, 'awa');
    await enregistrerFiche('clients_repertoire', { id: 'c', nom_complet: 'Écrit pendant' }, 'awa');
    const e = await course.catch((x: unknown) => x);
    expect(messageEchecImport(e)).toBe(MSG_CHANGE_PENDANT);
    expect((await lireTable('clients_repertoire'))[0].nom_complet).toBe('Écrit pendant');
  });

  it('markers of unknown tables are ignored and never push real markers out', async () => {
    const reels = Array.from({ length: 1990 }, (_, i) => `r${i}`);
    await supprimerFiches('ventes_factures', reels, 'awa');
    const faux = Array.from({ length: 500 }, (_, i) => ({
      table: 'inconnue',
      id: `f${i}`,
      deleted_at: 'z',
      deleted_by: 'b',
    }));
    const vides = [{ table: 'ventes_factures', id: '', deleted_at: 'z', deleted_by: 'b' }];
    await importerPaquet(JSON.stringify({ tombstones: [...faux, ...vides, 'texte', null] }), 'awa');
    expect((await lireTombstones()).map((t) => t.id)).toEqual(reels);
  });

  it('a marker from the package joins this device’s list even when nothing matched', async () => {
    await importerPaquet(
      JSON.stringify({ tombstones: [{ table: 'ventes_factures', id: 'absent', deleted_at: 'z', deleted_by: 'b' }] }),
      'awa',
    );
    expect((await lireTombstones()).map((t) => t.id)).toEqual(['absent']);
  });
});
