import { beforeEach, describe, expect, it } from 'vitest';
import produit from '../../produit.json';
import { lireTout, requete, transaction } from '../donnees/base';
import { MODULES } from '../donnees/catalogue';
import { enregistrerFiche, genererExemples, effacerExemples, supprimerFiches } from '../donnees/fiches';
import { STRUCTURE_DEFAUT, enregistrerIdentite, fusionnerIdentite, lireIdentite } from '../donnees/identite';
import { lireJournal, verifierJournal } from '../donnees/journal';
import { baseNeuve, magasinRefusant } from '../donnees/test-outils';
import type { Fiche } from '../donnees/types';
import { chiffrerSauvegarde, chiffrerTexte, dechiffrerSauvegarde, MSG_PHRASE_COURTE } from './chiffrement';
import { lireEnveloppe, octetsEnveloppe, type Enveloppe } from './enveloppe';
import { SauvegardeRefusee, restaurerSauvegarde, texteCharge } from './sauvegarde';

const TABLES = MODULES.map((m) => m.table);
const PHRASE = 'Mangue 2026 !';
// Key derivation at its full cost is checked once; elsewhere a small count keeps tests quick.
const RAPIDE = 1000;

const decoder = new TextDecoder();

/** The file as the export writes it, then as a restore reads it. */
async function fichier(texte: string, phrase = PHRASE, iterations = RAPIDE): Promise<string> {
  return decoder.decode(octetsEnveloppe(await chiffrerTexte(texte, phrase, iterations)));
}

async function tablesCommeJson(): Promise<Record<string, string[]>> {
  const r: Record<string, string[]> = {};
  for (const t of TABLES) r[t] = (await lireTout<Fiche>(t)).map((f) => JSON.stringify(f));
  return r;
}

async function remplir(): Promise<void> {
  await genererExemples('proprietaire');
  await enregistrerFiche('clients_repertoire', { nom_complet: 'Awa « Diallo »', notes: 'a;b "c"\nd' }, 'awa');
  await enregistrerFiche('ventes_factures', { numero: 'VTE-9', montant_total: 12500000000 }, 'awa', true);
  const v = await enregistrerFiche('ventes_factures', { numero: 'VTE-10' }, 'awa');
  await supprimerFiches('ventes_factures', [v.id], 'awa');
  await enregistrerIdentite({ ...fusionnerIdentite(null), nomOrganisme: 'Boutique Étoile', paysCode: 'SN' }, 'awa');
}

beforeEach(baseNeuve);

describe('backup file format', () => {
  const e = (donnees: number[]): Enveloppe => ({
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations: 600000,
    sel: Uint8Array.from({ length: 16 }, (_, i) => i * 17),
    iv: Uint8Array.from({ length: 12 }, (_, i) => 255 - i),
    donnees: Uint8Array.from(donnees),
  });

  it('is exactly the envelope as two-space indented JSON with bytes as decimal numbers', () => {
    const texte = decoder.decode(octetsEnveloppe(e([0, 9, 10, 99, 100, 255, ...new Array(14).fill(7)])));
    const lignes = texte.split('\n');
    expect(lignes.slice(0, 6)).toEqual([
      '{',
      '  "version": 1,',
      '  "algorithme": "AES-256-GCM",',
      '  "kdf": "PBKDF2-SHA-256",',
      '  "iterations": 600000,',
      '  "sel": [',
    ]);
    expect(lignes.slice(6, 8)).toEqual(['    0,', '    17,']);
    expect(lignes.slice(-5)).toEqual(['    7,', '    7,', '    7', '  ]', '}']);
    expect(texte).not.toMatch(/\n$/);
  });

  it.each([16, 17, 1000, 70001])('matches JSON.stringify for %i bytes of data', (n) => {
    const donnees = Array.from({ length: n }, (_, i) => (i * 37) % 256);
    const objet = { ...e(donnees), sel: [...e(donnees).sel], iv: [...e(donnees).iv], donnees };
    expect(decoder.decode(octetsEnveloppe(e(donnees)))).toBe(JSON.stringify(objet, null, 2));
  });

  it.each([
    ['absent', undefined, 600000],
    ['zero', 0, 600000],
    ['its own count', 1234, 1234],
    ['at the upper bound', 10_000_000, 10_000_000],
  ])('reads iterations %s as %i', (_nom, iterations, attendu) => {
    const objet: Record<string, unknown> = { sel: [1], iv: [2], donnees: new Array(16).fill(3), iterations };
    expect(lireEnveloppe(objet).iterations).toBe(attendu);
  });

  it.each([
    ['a byte above 255', { sel: [256], iv: [1], donnees: new Array(16).fill(0) }],
    ['a fractional byte', { sel: [1.5], iv: [1], donnees: new Array(16).fill(0) }],
    ['text instead of bytes', { sel: 'AAEC', iv: [1], donnees: new Array(16).fill(0) }],
    ['no data', { sel: [1], iv: [1] }],
    ['negative iterations', { sel: [1], iv: [1], donnees: new Array(16).fill(0), iterations: -1 }],
    ['iterations above ten million', { sel: [1], iv: [1], donnees: new Array(16).fill(0), iterations: 10_000_001 }],
    ['iterations as text', { sel: [1], iv: [1], donnees: new Array(16).fill(0), iterations: '600000' }],
    ['an array', []],
  ])('refuses an envelope with %s', (_nom, objet) => {
    expect(() => lireEnveloppe(objet)).toThrow();
  });
});

describe('encryption', () => {
  it('refuses a passphrase shorter than 6 characters', async () => {
    await expect(chiffrerSauvegarde({}, 'abcde')).rejects.toThrow(MSG_PHRASE_COURTE);
  });

  it('two exports of the same data differ in salt, nonce and data', async () => {
    const [a, b] = [await chiffrerTexte('{"x":1}', PHRASE, RAPIDE), await chiffrerTexte('{"x":1}', PHRASE, RAPIDE)];
    expect([a.sel.length, a.iv.length, a.donnees.length]).toEqual([16, 12, 7 + 16]);
    expect(a.sel).not.toEqual(b.sel);
    expect(a.iv).not.toEqual(b.iv);
    expect(a.donnees).not.toEqual(b.donnees);
  });

  it('reads a file written with 600000 iterations and no iteration member at its default', async () => {
    const objet = JSON.parse(await fichier('{"ok":true}', PHRASE, 600000));
    delete objet.iterations;
    await expect(dechiffrerSauvegarde(objet, PHRASE)).resolves.toEqual({ ok: true });
  });

  it('uses the passphrase exactly as typed', async () => {
    const objet = JSON.parse(await fichier('{"ok":true}', 'Élan vital'));
    await expect(dechiffrerSauvegarde(objet, 'Élan vital')).resolves.toEqual({ ok: true });
    await expect(dechiffrerSauvegarde(objet, 'Élan vital ')).rejects.toThrow();
    await expect(dechiffrerSauvegarde(objet, 'E\u0301lan vital')).rejects.toThrow();
  });
});

describe('backup and restore', () => {
  it('restores every record byte-identical as JSON, and the identity', async () => {
    await remplir();
    const avant = await tablesCommeJson();
    const texte = await texteCharge(await lireIdentite(), new Date('2026-03-01T08:15:30.123Z'));
    const charge = JSON.parse(texte);
    expect(Object.keys(charge)).toEqual(['application', 'exporte_le', 'structure', ...TABLES]);
    expect(charge.application).toBe(produit.identifiantPaquet);
    expect(charge.exporte_le).toBe('2026-03-01T08:15:30.123Z');
    expect(texte).toBe(JSON.stringify(charge));
    const enveloppe = JSON.parse(await fichier(texte));

    await baseNeuve();
    const r = await restaurerSauvegarde(await dechiffrerSauvegarde(enveloppe, PHRASE), 'awa');
    expect(await tablesCommeJson()).toEqual(avant);
    expect(r.tablesRestaurees).toBe(5);
    expect(r.lignesRestaurees).toBe(Object.values(avant).reduce((n, t) => n + t.length, 0));
    expect(r.structure?.nomOrganisme).toBe('Boutique Étoile');
    expect((await lireIdentite()).paysCode).toBe('SN');
    const journal = await lireJournal();
    expect(journal.map((j) => [j.utilisateur, j.action, j.cible, j.details])).toEqual([
      ['awa', 'RESTAURATION_SAUVEGARDE', 'base_locale', `tables=5;lignes=${r.lignesRestaurees}`],
    ]);
    // Samples keep their flag and are removed by the samples' eraser afterwards.
    const exemples = (await lireTout<Fiche>('articles_stock')).filter((f) => f.est_exemple).length;
    expect(exemples).toBeGreaterThan(0);
    expect(await effacerExemples('awa')).toBeGreaterThanOrEqual(exemples);
  });

  it('orders records by ascending id within each table', async () => {
    for (const id of ['b', 'c', 'a']) await enregistrerFiche('clients_repertoire', { id, nom_complet: id }, 'awa');
    const charge = JSON.parse(await texteCharge(STRUCTURE_DEFAUT, new Date()));
    expect(charge.clients_repertoire.map((f: Fiche) => f.id)).toEqual(['a', 'b', 'c']);
  });

  it.each([
    ['another package identifier', { application: 'com.autre.appli', clients_repertoire: [{ id: 'x' }] }, [1, 1]],
    ['one empty table', { clients_repertoire: [] }, [1, 0]],
    ['no table at all', { application: produit.identifiantPaquet }, [0, 0]],
    ['a table that is not an array', { clients_repertoire: { id: 'x' } }, [0, 0]],
  ])('restores a payload with %s', async (_nom, charge, [tables, lignes]) => {
    await enregistrerFiche('clients_repertoire', { id: 'ancien', nom_complet: 'Ancien' }, 'awa');
    const r = await restaurerSauvegarde(charge, 'awa');
    expect([r.tablesRestaurees, r.lignesRestaurees, r.structure]).toEqual([tables, lignes, null]);
    const ids = (await lireTout<Fiche>('clients_repertoire')).map((f) => f.id);
    expect(ids).toEqual(
      tables ? (charge as { clients_repertoire: Fiche[] }).clients_repertoire.map((f) => f.id) : ['ancien'],
    );
    const derniere = (await lireJournal()).at(-1);
    expect(derniere?.details).toBe(`tables=${tables};lignes=${lignes}`);
  });

  it('leaves accounts, journal, deletion markers and training progress as they were', async () => {
    await remplir();
    await transaction(['comptes', 'meta', 'formation'], 'readwrite', async (tx) => {
      await requete(tx.objectStore('comptes').put({ id: 'c1', identifiant: 'awa', role: 'proprietaire' }));
      await requete(tx.objectStore('meta').put({ cle: 'invitations', valeur: [1] }));
      await requete(tx.objectStore('formation').put({ id: 'f1', apprenant_id: 'c1', module_id: 'm', etat: 'x' }));
    });
    const lire = async () => ({
      comptes: await lireTout('comptes'),
      meta: await lireTout('meta'),
      formation: await lireTout('formation'),
      journal: await lireJournal(),
    });
    const avant = await lire();
    await restaurerSauvegarde({ clients_repertoire: [] }, 'awa');
    const apres = await lire();
    expect({ ...apres, journal: apres.journal.slice(0, -1) }).toEqual(avant);
    expect((await verifierJournal()).intact).toBe(true);
  });

  it('a wrong passphrase or one altered byte changes nothing and journals nothing', async () => {
    await remplir();
    const avant = { tables: await tablesCommeJson(), journal: await lireJournal() };
    const enveloppe = JSON.parse(await fichier(await texteCharge(await lireIdentite(), new Date())));
    await expect(dechiffrerSauvegarde(enveloppe, 'Mangue 2027 !')).rejects.toThrow();
    const alteree = { ...enveloppe, donnees: [...enveloppe.donnees] };
    alteree.donnees[100] ^= 1;
    await expect(dechiffrerSauvegarde(alteree, PHRASE)).rejects.toThrow();
    expect({ tables: await tablesCommeJson(), journal: await lireJournal() }).toEqual(avant);
  });

  it('a store failure part-way keeps the former data whole and journals nothing', async () => {
    await remplir();
    const avant = { tables: await tablesCommeJson(), journal: await lireJournal(), identite: await lireIdentite() };
    const charge = {
      structure: { nomOrganisme: 'Autre' },
      ventes_factures: [],
      clients_repertoire: [{ id: 'n1' }],
      articles_stock: [{ id: 'a1' }, { id: 'a2' }],
    };
    // The store refuses the fourth write, in the third table.
    const retablir = magasinRefusant(2);
    try {
      await expect(restaurerSauvegarde(charge, 'awa')).rejects.toThrow();
    } finally {
      retablir();
    }
    expect({ tables: await tablesCommeJson(), journal: await lireJournal(), identite: await lireIdentite() }).toEqual(
      avant,
    );
  });

  it.each([
    [
      'a value that is an object',
      'ventes_factures',
      { id: 'v1', montant_total: { toString: 1 } },
      'la fiche « v1 » de « Ventes et facturation »',
      'montant_total',
    ],
    [
      'no identifier',
      'articles_stock',
      { designation: 'sans identifiant' },
      'la fiche n° 2 de « Stocks et articles »',
      'Identifiant',
    ],
    [
      'a text past its limit',
      'clients_repertoire',
      { id: 'c9', notes: 'x'.repeat(10001) },
      'la fiche « c9 » de « Clients et répertoire »',
      'Texte trop long',
    ],
    [
      'a list instead of a record',
      'depenses_rapports',
      [1, 2],
      'la fiche n° 2 de « Dépenses et rapports »',
      'Enregistrement manquant',
    ],
  ])(
    'refuses a file with %s, naming the record, before replacing anything',
    async (_nom, table, fautive, qui, pourquoi) => {
      await remplir();
      const avant = { tables: await tablesCommeJson(), journal: await lireJournal(), identite: await lireIdentite() };
      // A good table first: it must not be replaced either.
      const charge = { clients_repertoire: [], [table]: [{ id: 'bonne' }, fautive] };
      const echec = restaurerSauvegarde({ structure: { nomOrganisme: 'Autre' }, ...charge }, 'awa');
      await expect(echec).rejects.toBeInstanceOf(SauvegardeRefusee);
      await expect(echec).rejects.toThrow(qui);
      await expect(echec).rejects.toThrow(pourquoi);
      expect({ tables: await tablesCommeJson(), journal: await lireJournal(), identite: await lireIdentite() }).toEqual(
        avant,
      );
    },
  );

  it.each([
    ['a flag given as text', { afficherLogo: 'oui' }, 'afficherLogo'],
    ['a name that is an object', { nomOrganisme: { toString: 1 } }, 'nomOrganisme'],
    ['levels that are not texts', { niveaux: [1] }, 'niveaux'],
    ['an unknown member holding an object', { autre: {} }, 'autre'],
  ])('refuses an identity with %s', async (_nom, structure, cle) => {
    await expect(restaurerSauvegarde({ structure, clients_repertoire: [] }, 'awa')).rejects.toThrow(`« ${cle} »`);
    expect(await lireJournal()).toEqual([]);
  });

  it('reports its progress up to the whole count', async () => {
    const fiches = Array.from({ length: 1203 }, (_, i) => ({ id: `c${i}` }));
    const etapes: [number, number][] = [];
    await restaurerSauvegarde({ clients_repertoire: fiches }, 'awa', (f, t) => etapes.push([f, t]));
    expect(etapes.at(-1)).toEqual([1203, 1203]);
    expect(etapes.length).toBeGreaterThan(1);
  });
});
