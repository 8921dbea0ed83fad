// CSV tools of the module lists in a real Chromium: a list exported through the
// browser's download and the same file imported back (records doubled, a multi-line
// note intact, journal chain whole), the phone's tools drawer, and a 5 000-line import
// that reports its progress at the three screen sizes (screenshots in test-results/).
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  TAILLES,
  creerProprietaire,
  capture,
  lancerChromium,
  ouvrirPage,
  servirDist,
  type Browser,
  type Page,
  lireMagasin,
  ecrireMagasin,
} from './outils';
import { servirEntree } from '../outils/banc.mjs';
import type { VestraDonnees } from './fixtures/donnees-entree';

const NOTE = 'Livrer au dépôt; appeler "Maman Awa"\navant 10 h';

let navigateur: Browser;
let serveur: { url: string; fermer: () => Promise<void> };
const dossier = mkdtempSync(join(tmpdir(), 'vestra-csv-'));

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

async function configurer(page: Page): Promise<void> {
  await creerProprietaire(page, serveur.url);
}

/** From the side bar (desktop) or the modules drawer (phone and tablet). */
async function ouvrirModule(page: Page, parMenu: boolean, nom: string): Promise<void> {
  if (parMenu) {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: nom }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: nom }).click();
  }
  await page.getByRole('heading', { name: nom, level: 2 }).waitFor();
}

/** The journal chain checked from outside the page: each digest over the previous one. */
function chaineIntacte(entrees: Record<string, unknown>[]): boolean {
  const triees = [...entrees].sort((a, b) => String(a.horodatage).localeCompare(String(b.horodatage)));
  let precedent = '0'.repeat(64);
  for (const e of triees) {
    const contenu = [precedent, e.horodatage, e.utilisateur, e.action, e.cible, e.details].join('|');
    if (e.hash_precedent !== precedent) return false;
    if (createHash('sha256').update(contenu, 'utf8').digest('hex') !== e.hash_courant) return false;
    precedent = String(e.hash_courant);
  }
  return true;
}

const message = (page: Page, texte: string | RegExp) =>
  page.getByRole('status').filter({ hasText: texte }).first().waitFor({ timeout: 60000 });
const compte = (page: Page, texte: string) =>
  page
    .getByTestId('compte')
    .filter({ hasText: new RegExp(`^${texte}$`) })
    .waitFor({ timeout: 60000 });

const deux = (n: number) => String(n).padStart(2, '0');
const aujourdhui = () => {
  const d = new Date();
  return `${deux(d.getDate())}-${deux(d.getMonth() + 1)}-${d.getFullYear()}`;
};

/** Clicks "CSV" and answers the downloaded file's name and bytes. */
async function exporter(page: Page): Promise<{ nom: string; chemin: string; octets: Buffer }> {
  const [telechargement] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'CSV', exact: true }).click(),
  ]);
  const nom = telechargement.suggestedFilename();
  const chemin = join(dossier, `${Date.now()}-${nom}`);
  await telechargement.saveAs(chemin);
  return { nom, chemin, octets: readFileSync(chemin) };
}

async function choisirFichier(
  page: Page,
  fichier: string | { name: string; mimeType: string; buffer: Buffer },
): Promise<void> {
  const [selecteur] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'Importer CSV' }).click(),
  ]);
  expect(selecteur.isMultiple()).toBe(false);
  await selecteur.setFiles(fichier);
}

async function ajouterClient(page: Page, nom: string, notes: string): Promise<void> {
  await page.getByRole('button', { name: 'Ajouter Clients et répertoire' }).click();
  await page.locator('#nom_complet').fill(nom);
  await page.locator('#notes_client').fill(notes);
  await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
  await message(page, 'Enregistrement créé avec succès.');
}

/** What the store's bench page exposes, as far as this test uses it. */
describe('slices of an import in the real engine', () => {
  test('one transaction per slice: all its records and entries, or none when the engine refuses one', async () => {
    const banc = await servirEntree('e2e/fixtures/donnees-entree.ts');
    const page = await navigateur.newPage();
    try {
      await page.goto(banc.url);
      await page.waitForFunction(() => document.title === 'pret');
      const r = await page.evaluate(async () => {
        const v = (window as unknown as { vestra: VestraDonnees }).vestra;
        const lot = (n: number, p: string) =>
          Array.from({ length: n }, (_, i) => ({ numero: `${p}-${i}`, quantite: i }));
        await v.enregistrerFiches('ventes_factures', lot(250, 'A'), 'awa');
        const avant = JSON.stringify({ f: await v.lireTable('ventes_factures'), j: await v.lireJournal() });
        // The record write is refused by the engine itself, after the call returned (an add over a stored key).
        const ecrire = IDBObjectStore.prototype.put;
        const ajouter = IDBObjectStore.prototype.add;
        let refus = '';
        IDBObjectStore.prototype.put = function (this: IDBObjectStore, valeur: unknown, cle?: IDBValidKey) {
          if ((valeur as { numero?: string }).numero !== 'B-120') return ecrire.call(this, valeur, cle);
          const stockee = { ...(valeur as object), id: (JSON.parse(avant) as { f: { id: string }[] }).f[0].id };
          const q = ajouter.call(this, stockee);
          q.addEventListener('error', () => (refus = String(q.error?.name)));
          return q;
        };
        let erreur = '';
        try {
          await v.enregistrerFiches('ventes_factures', lot(250, 'B'), 'awa');
        } catch (e) {
          erreur = String((e as Error)?.name ?? e);
        } finally {
          IDBObjectStore.prototype.put = ecrire;
        }
        const apres = JSON.stringify({ f: await v.lireTable('ventes_factures'), j: await v.lireJournal() });
        return { refus, erreur, intact: apres === avant, verif: await v.verifierJournal() };
      });
      expect(r.refus).toBe('ConstraintError');
      expect(r.erreur).not.toBe('');
      expect(r.intact).toBe(true);
      expect(r.verif).toEqual({ intact: true, total: 250 });
    } finally {
      await page.close();
      await banc.fermer();
    }
  });
});

describe('CSV (bureau)', () => {
  test('export de la liste puis import du même fichier : fiches doublées, note intacte', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'bureau');
    await configurer(page);
    await ouvrirModule(page, false, 'Clients et répertoire');
    // No row: nothing to export.
    await expect(page.getByRole('button', { name: 'CSV', exact: true }).isDisabled()).resolves.toBe(true);
    await ajouterClient(page, 'Awa Diop', NOTE);
    await ajouterClient(page, 'Boutique Okemba & Fils', 'Client fidèle');
    await compte(page, '2 éléments');

    const { nom, chemin, octets } = await exporter(page);
    expect(nom).toBe(`module2-${aujourdhui()}.csv`);
    await message(page, `2 ligne(s) CSV exportée(s). Fichier « ${nom} » téléchargé.`);
    expect([...octets.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const texte = octets.subarray(3).toString('utf8');
    expect(texte.endsWith('\r\n')).toBe(false);
    const lignes = texte.split('\r\n');
    expect(lignes[0]).toBe(
      'Code client;Nom ou raison sociale;Téléphone WhatsApp;Ville / Quartier;Catégorie client;Statut;Notes de suivi',
    );
    // List order: newest first. The note keeps its line break inside quotes.
    expect(lignes).toHaveLength(3);
    expect(lignes[1]).toMatch(/^CLI-\d{4}-\d{4};Boutique Okemba & Fils;.*;Client fidèle$/);
    expect(lignes[2].endsWith(';"Livrer au dépôt; appeler ""Maman Awa""\navant 10 h"')).toBe(true);

    // The same file again: every line equals a record, so the owner is asked first.
    await choisirFichier(page, chemin);
    const question = page.getByRole('dialog', { name: 'Import CSV déjà fait ?' });
    expect(await question.textContent()).toContain(
      'Ce fichier semble déjà importé : 2 ligne(s) sur 2 sont identiques à des fiches existantes.',
    );
    await capture(page, 'csv-bureau-doublons');
    await question.getByRole('button', { name: 'Importer quand même' }).click();
    await message(page, '2 ligne(s) importée(s) depuis le fichier CSV.');
    await compte(page, '4 éléments');
    const clients = await lireMagasin(page, 'clients_repertoire');
    expect(clients.map((c) => c.nom_complet).sort()).toEqual([
      'Awa Diop',
      'Awa Diop',
      'Boutique Okemba & Fils',
      'Boutique Okemba & Fils',
    ]);
    expect(clients.filter((c) => c.nom_complet === 'Awa Diop').map((c) => c.notes_client)).toEqual([NOTE, NOTE]);
    expect(new Set(clients.map((c) => c.code_client)).size).toBe(2);
    const journal = await lireMagasin(page, 'journal');
    const creations = journal.filter((e) => e.action === 'CREATION').map((e) => e.cible);
    expect(creations.sort()).toEqual(clients.map((c) => `clients_repertoire:${c.id}`).sort());
    expect(chaineIntacte(journal)).toBe(true);

    // With a search typed, only the matching rows are exported.
    await page.getByLabel('Rechercher dans Clients et répertoire').fill('okemba');
    await compte(page, '2 éléments');
    const filtre = await exporter(page);
    const lignesFiltre = filtre.octets.subarray(3).toString('utf8').split('\r\n');
    expect(lignesFiltre.slice(1).map((l) => l.split(';')[1])).toEqual([
      'Boutique Okemba & Fils',
      'Boutique Okemba & Fils',
    ]);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('CSV (téléphone)', () => {
  test("le tiroir d'outils tient les deux outils ; fichier à virgules", async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'telephone');
    await configurer(page);
    await ouvrirModule(page, true, 'Ventes et facturation');
    await page.getByRole('button', { name: /^Outils/ }).click();
    const tiroir = page.getByRole('group', { name: 'Outils' });
    const noms = await tiroir.getByRole('button').allInnerTexts();
    expect(noms.slice(0, 2)).toEqual(['Importer CSV', 'CSV']);
    await expect(tiroir.getByRole('button', { name: 'CSV', exact: true }).isDisabled()).resolves.toBe(true);
    for (const outil of ['Importer CSV', 'CSV']) {
      const boite = await tiroir.getByRole('button', { name: outil, exact: true }).boundingBox();
      expect(boite && boite.x >= 0 && boite.x + boite.width <= TAILLES.telephone.width).toBe(true);
    }
    await capture(page, 'csv-telephone-tiroir');

    // A spreadsheet's comma file, headings in any case; choosing the tool closes the drawer.
    await choisirFichier(page, {
      name: 'ventes.csv',
      mimeType: 'text/csv',
      buffer: Buffer.from('numero,CLIENT,quantite,Prix unitaire\nVTE-A,"Awa, Diop",3,"12 500"\nVTE-B,Ben,2,"12,5"\n'),
    });
    await tiroir.waitFor({ state: 'detached' });
    await message(page, '2 ligne(s) importée(s) depuis le fichier CSV.');
    await compte(page, '2 éléments');
    const ventes = await lireMagasin(page, 'ventes_factures');
    expect(ventes.map((v) => [v.numero, v.client_nom, v.quantite, v.prix_unitaire, v.montant_total]).sort()).toEqual([
      ['VTE-A', 'Awa, Diop', 3, 12500, 37500],
      ['VTE-B', 'Ben', 2, 12.5, 25],
    ]);

    await page.getByRole('button', { name: /^Outils/ }).click();
    const { nom, octets } = await exporter(page);
    expect(nom).toBe(`module1-${aujourdhui()}.csv`);
    await tiroir.waitFor({ state: 'detached' });
    expect(octets.subarray(3).toString('utf8').split('\r\n')).toHaveLength(3);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

/** 5 000 sales as a spreadsheet would hold them; every 50th with a multi-line note. */
function grosFichier(n: number): Buffer {
  const lignes = [
    'Numéro de vente;Date;Client;Article ou prestation;Quantité;Prix unitaire;Montant encaissé;Statut;Observations',
  ];
  for (let i = 0; i < n; i++) {
    const note = i % 50 === 0 ? `"Livraison ""express"";\nrappeler le ${i}"` : '';
    lignes.push(
      `VTE-2026-${String(i).padStart(5, '0')};01/02/2026;Client ${i % 313};Sacs de ciment;${1 + (i % 40)};` +
        `${500 * (1 + (i % 97))};${(i % 3) * 1000};Actif;${note}`,
    );
  }
  return Buffer.from('\ufeff' + lignes.join('\r\n'), 'utf8');
}

describe.each(['telephone', 'tablette', 'bureau'] as const)('import de 5 000 lignes (%s)', (taille) => {
  test('la progression se voit pendant l’import, la liste ensuite', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, taille);
    await configurer(page);
    const telephone = taille === 'telephone';
    await ouvrirModule(page, taille !== 'bureau', 'Ventes et facturation');
    if (telephone) await page.getByRole('button', { name: /^Outils/ }).click();
    await choisirFichier(page, { name: 'ventes-5000.csv', mimeType: 'text/csv', buffer: grosFichier(5000) });
    await message(page, /^Import CSV en cours : [1-9]\d* \/ 5000 ligne\(s\)…/);
    // The tool waits for the end of the run (on phones, in the drawer opened again).
    if (telephone) await page.getByRole('button', { name: /^Outils/ }).click();
    const pendant = await page.getByRole('button', { name: 'Importer CSV' }).isDisabled();
    await capture(page, `csv-${taille}-import-en-cours`);
    await message(page, '5000 ligne(s) importée(s) depuis le fichier CSV.');
    expect(pendant).toBe(true);
    await compte(page, '5000 éléments');
    await capture(page, `csv-${taille}-import-fini`);
    const ventes = await lireMagasin(page, 'ventes_factures');
    expect(ventes).toHaveLength(5000);
    expect(ventes.find((v) => v.numero === 'VTE-2026-00050')?.observations).toBe(
      'Livraison "express";\nrappeler le 50',
    );
    const journal = await lireMagasin(page, 'journal');
    expect(journal.filter((e) => e.action === 'CREATION')).toHaveLength(5000);
    expect(chaineIntacte(journal)).toBe(true);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

/** A sales file as a French spreadsheet saves it (Windows-1252), with a bank column, an
 * amount with its currency, a formula-like note, a stray quote and two bad lines. */
function fichierTableur(): Buffer {
  const texte = [
    'Numéro de vente;Date;Client;Quantité;Prix unitaire;Banque;Observations',
    'VTE-E-1;20/11/2026;Élodie Ngoma;2;12 500 FCFA;BICEC;"=HYPERLINK(""http://exemple.test"";""ici"")"',
    'VTE-E-2;abc;Ben;1;1000;;',
    'VTE-E-3;21/11/2026;Écran 12" plat;1;3 000;;ok',
    'VTE-E-4;22/11/2026;Cé;x;100;;',
  ].join('\r\n');
  return Buffer.from(Uint8Array.from(texte, (c) => (c === '€' ? 0x80 : c.charCodeAt(0))));
}

describe.each(['telephone', 'tablette', 'bureau'] as const)(
  'fichiers de tableur et valeurs hostiles (%s)',
  (taille) => {
    test('Windows-1252, colonnes ignorées, lignes refusées, formules neutralisées, fiche hostile supprimable', async () => {
      const { contexte, page, erreurs } = await ouvrirPage(navigateur, taille);
      await configurer(page);
      const telephone = taille === 'telephone';
      const outils = async () => {
        if (telephone) await page.getByRole('button', { name: /^Outils/ }).click();
      };
      // A record stored before the checks, holding a value no form makes.
      await ecrireMagasin(page, 'ventes_factures', [
        {
          id: 'hostile-1',
          numero: 'VTE-2026-6992',
          client_nom: { toString: 1 },
          montant_total: { toString: 1 },
          statut: { toString: 1 },
          version_enregistrement: 1,
          modifie_le: '2026-01-01T00:00:00.000Z',
        },
      ]);
      await page.reload();
      const pin = page.getByLabel('Code PIN (6 chiffres) *');
      const accueil = page.getByRole('heading', { name: /^Tableau de bord — / });
      await pin.or(accueil).first().waitFor();
      if (await pin.isVisible()) {
        await pin.fill('246810');
        await pin.press('Enter');
      }
      await accueil.waitFor();
      await ouvrirModule(page, taille !== 'bureau', 'Ventes et facturation');
      await compte(page, '1 élément');
      expect(await page.getByRole('alert').count()).toBe(0);
      await capture(page, `entrees-${taille}-fiche-hostile`);
      await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
      await page.getByRole('button', { name: /^Supprimer \(1\)/ }).click();
      await page.getByRole('button', { name: 'Confirmer la suppression' }).click();
      await compte(page, '0 élément');
      expect(await lireMagasin(page, 'ventes_factures')).toEqual([]);

      // A bank export: refused, naming the expected headings.
      await outils();
      await choisirFichier(page, {
        name: 'banque.csv',
        mimeType: 'text/csv',
        buffer: Buffer.from('Date opération;Libellé;Débit;Crédit\n01/02/2026;Virement;;12 000\n'),
      });
      await message(page, /^Aucune colonne de ce fichier ne correspond au module « Ventes et facturation »/);
      await capture(page, `entrees-${taille}-csv-banque`);

      await outils();
      await choisirFichier(page, { name: 'ventes-tableur.csv', mimeType: 'text/csv', buffer: fichierTableur() });
      const attendu =
        '2 ligne(s) importée(s) depuis le fichier CSV. 2 ligne(s) refusée(s) — ' +
        'ligne 3 : date « abc » illisible (Date), JJ/MM/AAAA attendu ; ' +
        "ligne 5 : « x » n'est pas un nombre (Quantité). Colonnes ignorées : Banque. " +
        "Fichier lu en Windows-1252 (il n'était pas en UTF-8, encodage par défaut d'un tableur) : vérifiez les accents.";
      await message(page, attendu);
      await compte(page, '2 éléments');
      await capture(page, `entrees-${taille}-csv-tableur`);
      const ventes = await lireMagasin(page, 'ventes_factures');
      expect(ventes.map((v) => [v.numero, v.client_nom, v.quantite, v.prix_unitaire, v.observations]).sort()).toEqual([
        ['VTE-E-1', 'Élodie Ngoma', 2, 12500, '=HYPERLINK("http://exemple.test";"ici")'],
        ['VTE-E-3', 'Écran 12" plat', 1, 3000, 'ok'],
      ]);

      // Exported, the formula-like note gets its apostrophe; imported again, the owner is asked.
      await outils();
      const { chemin, octets } = await exporter(page);
      expect(octets.toString('utf8')).toContain(';"\'=HYPERLINK(""http://exemple.test"";""ici"")"');
      await outils();
      await choisirFichier(page, chemin);
      const question = page.getByRole('dialog', { name: 'Import CSV déjà fait ?' });
      await question.waitFor();
      await capture(page, `entrees-${taille}-csv-doublons`);
      await question.getByRole('button', { name: "Annuler l'import" }).click();
      await message(page, 'Import CSV annulé : aucune ligne importée.');
      await compte(page, '2 éléments');
      // Screens never wider than the window.
      expect(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
      expect(erreurs).toEqual([]);
      await contexte.close();
    });
  },
);
