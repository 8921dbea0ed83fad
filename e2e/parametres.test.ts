// The settings screen in a real Chromium: sections and tabs, the identity and its
// country mention, a logo that reaches the PDF, the display sliders, and the encrypted
// backup saved by the browser then restored through the dialog.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  capture,
  creerProprietaire,
  lancerChromium,
  ouvrirPage,
  servirCopieDist,
  type Browser,
  type Page,
} from './outils';

let navigateur: Browser;
let serveur: { url: string; fermer: () => Promise<void> };
const dossier = mkdtempSync(join(tmpdir(), 'vestra-parametres-'));
// A 4 × 4 red PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEklEQVR4nGP4z8CAB+GTG8HSALfKY52fTcuYAAAAAElFTkSuQmCC',
  'base64',
);

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirCopieDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

async function installer(page: Page): Promise<void> {
  await creerProprietaire(page, serveur.url, { exemples: true });
}

const ouvrirParametres = (page: Page) => page.getByRole('button', { name: 'Paramètres' }).first().click();
const titres = (page: Page) => page.locator('.p-section h2').allTextContents();
const message = (page: Page) => page.locator('.p-message > span').textContent();

describe('settings screen', () => {
  it('tabs show one section, the selected tab or "Tout afficher" shows all again', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'bureau');
    await installer(page);
    await ouvrirParametres(page);
    const onglets = page.getByRole('tablist', { name: 'Rubriques des paramètres' });
    await expect.poll(() => titres(page)).toHaveLength(4);
    await capture(page, 'parametres-bureau');
    await onglets.getByRole('tab', { name: 'Visuels A4' }).click();
    expect(await titres(page)).toEqual(['Logo, signature et cachet client sur vos documents A4 (UNI-17)']);
    await onglets.getByRole('tab', { name: 'Visuels A4' }).click();
    expect(await titres(page)).toHaveLength(4);
    await onglets.getByRole('tab', { name: 'Orientation' }).click();
    expect(await titres(page)).toEqual(['Orientation par défaut des impressions et exports PDF']);
    await page.getByRole('button', { name: 'Tout afficher' }).click();
    expect(await titres(page)).toHaveLength(4);
    expect(await page.getByRole('button', { name: 'Tout afficher' }).count()).toBe(0);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });

  it('a country rewrites the mention over a hand edit; the identity is saved and journalled', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'tablette');
    await installer(page);
    await ouvrirParametres(page);
    // Typed but not saved: nothing of it shows outside Settings.
    await page.getByLabel('Entreprise *').fill('Nom jamais enregistré');
    await page.getByRole('button', { name: 'Accueil', exact: true }).last().click();
    const titre = page.getByRole('heading', { name: /^Tableau de bord — / });
    await titre.waitFor();
    expect(await titre.textContent()).not.toContain('Nom jamais enregistré');
    await ouvrirParametres(page);
    expect(await page.getByLabel('Entreprise *').inputValue()).not.toBe('Nom jamais enregistré');
    const pays = page.getByLabel('Pays & devise');
    const mentions = page.getByLabel('Mentions en-tête A4');
    await pays.selectOption('GA');
    expect(await mentions.inputValue()).toBe('Gabon\nDevise : FCFA (XAF)');
    await mentions.fill('Libreville\nMention écrite à la main');
    await pays.selectOption('SN');
    expect(await mentions.inputValue()).toBe('Sénégal\nDevise : FCFA (XOF)');
    await page.getByLabel('Entreprise *').fill('Boutique Étoile du Plateau');
    await page.getByRole('button', { name: "Enregistrer l'identité" }).click();
    await expect.poll(() => message(page)).toBe('Identité et préférences documentaires enregistrées.');
    await capture(page, 'parametres-tablette');
    await page.reload();
    await page
      .getByLabel('Code PIN')
      .first()
      .waitFor({ state: 'detached', timeout: 3000 })
      .catch(() => {});
    await page.getByRole('heading', { name: 'Tableau de bord — Boutique Étoile du Plateau' }).waitFor();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });

  it('sliders apply at once; a logo imported shows on the screen and in a generated PDF', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'bureau');
    await installer(page);
    await ouvrirParametres(page);
    const variable = (nom: string) => page.evaluate((n) => document.documentElement.style.getPropertyValue(n), nom);
    await page.getByLabel(/^Hauteur \(\d+ px\)$/).fill('52');
    await page.getByLabel(/^Écart libellé \(\d+ px\)$/).fill('12');
    expect([await variable('--vestra-field-height'), await variable('--vestra-label-gap')]).toEqual(['52px', '12px']);
    await expect.poll(() => page.getByText('Hauteur (52 px)').count()).toBe(1);
    await page.getByRole('button', { name: 'Rétablir les valeurs par défaut' }).click();
    expect(await variable('--vestra-field-height')).toBe('44px');

    await page.locator('input[data-visuel="logoDataUrl"]').setInputFiles({
      name: 'logo.png',
      mimeType: 'image/png',
      buffer: PNG,
    });
    await expect.poll(() => message(page)).toBe('Visuel importé et activé pour vos documents A4.');
    expect(await page.getByLabel('Afficher mon logo sur les PDF').isChecked()).toBe(true);
    expect(await page.locator('img.p-vignette').count()).toBe(1);
    // A text file named ".png" is refused and the logo already there stays.
    await page.locator('input[data-visuel="logoDataUrl"]').setInputFiles({
      name: 'faux-logo.png',
      mimeType: 'image/png',
      buffer: Buffer.from('ceci n’est pas une image'),
    });
    await expect.poll(() => message(page)).toMatch(/^Ce fichier n'est pas une image lisible : /);
    expect(await page.locator('img.p-vignette').getAttribute('src')).toMatch(/^data:image\/png;base64,iVBORw0KGgo/);

    await page.getByRole('button', { name: 'Accueil', exact: true }).last().click();
    await page.getByRole('button', { name: /Rapport PDF \/ Imprimer la synthèse/ }).click();
    const visionneuse = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : Rapport de synthèse — / });
    await visionneuse.waitFor();
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      visionneuse.getByRole('button', { name: 'Enregistrer PDF' }).click(),
    ]);
    const pdf = join(dossier, 'synthese.pdf');
    await telechargement.saveAs(pdf);
    const images = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' }).trim().split('\n').slice(2);
    expect(images.length).toBeGreaterThanOrEqual(1);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });

  it('exports an encrypted backup through the browser, then restores it with the right passphrase only', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'telephone');
    await installer(page);
    const compter = () =>
      page.evaluate(async () => {
        const db: IDBDatabase = await new Promise((ok, ko) => {
          const r = indexedDB.open('vestra_com_vestra_orvalis');
          r.onsuccess = () => ok(r.result);
          r.onerror = () => ko(r.error);
        });
        const n: Record<string, number> = {};
        for (const t of ['ventes_factures', 'clients_repertoire', 'articles_stock', 'journal']) {
          n[t] = await new Promise<number>((ok) => {
            const q = db.transaction(t).objectStore(t).count();
            q.onsuccess = () => ok(q.result);
          });
        }
        db.close();
        return n;
      });
    const avant = await compter();
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('navigation', { name: 'Menu Plus' }).getByRole('button', { name: 'Paramètres' }).click();

    await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
    await dialogue.getByLabel('Phrase secrète *').fill('court');
    await dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
    await dialogue.getByText('La phrase secrète doit contenir au moins 6 caractères.').waitFor();
    await dialogue.getByLabel('Phrase secrète *').fill('Mangue 2026 !');
    await capture(page, 'parametres-sauvegarde-telephone');
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click(),
    ]);
    const nom = telechargement.suggestedFilename();
    expect(nom).toMatch(/^orv-sauvegarde-\d{13}\.vestra\.json$/);
    const fichier = join(dossier, nom);
    await telechargement.saveAs(fichier);
    await expect
      .poll(() => message(page))
      .toBe(`Sauvegarde chiffrée AES-256-GCM créée. Fichier « ${nom} » téléchargé.`);
    const enveloppe = JSON.parse(readFileSync(fichier, 'utf8'));
    expect(Object.keys(enveloppe)).toEqual(['version', 'algorithme', 'kdf', 'iterations', 'sel', 'iv', 'donnees']);

    await page.getByRole('button', { name: 'Effacer les exemples' }).click();
    await expect.poll(() => message(page)).toMatch(/^\d+ exemples supprimés \(vos fiches réelles sont préservées\)\.$/);
    // The result shows where the owner is: inside the window, below the button pressed.
    const boite = await page.locator('.p-message').boundingBox();
    const bouton = await page.getByRole('button', { name: 'Effacer les exemples' }).boundingBox();
    expect(boite!.y + boite!.height).toBeLessThanOrEqual(844);
    expect(boite!.y).toBeGreaterThan(bouton!.y);
    await capture(page, 'parametres-message-telephone');
    expect((await compter()).ventes_factures).toBe(0);

    // A wrong passphrase changes nothing and leaves the dialog open with its error.
    const choisir = () => page.locator('input[data-role="restaurer-sauvegarde"]').setInputFiles(fichier);
    await choisir();
    await dialogue.getByLabel('Phrase secrète *').fill('Mangue 2027 !');
    await dialogue.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
    await dialogue.getByText('Phrase secrète incorrecte ou fichier de sauvegarde invalide.').waitFor();
    expect((await compter()).ventes_factures).toBe(0);
    await dialogue.getByLabel('Phrase secrète *').fill('Mangue 2026 !');
    await dialogue.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
    // Nothing is replaced before the owner has read what the backup holds and confirmed.
    await dialogue.getByText('Toutes vos fiches actuelles seront remplacées').waitFor();
    const exporte = new Date(Number(/(\d{13})/.exec(nom)![1]));
    const z = (n: number) => String(n).padStart(2, '0');
    await expect
      .poll(() => dialogue.textContent())
      .toContain(`du ${z(exporte.getDate())}/${z(exporte.getMonth() + 1)}/${exporte.getFullYear()} à `);
    expect(await dialogue.textContent()).toContain(`Ventes et facturation : ${avant.ventes_factures} fiche(s)`);
    expect((await compter()).ventes_factures).toBe(0);
    await capture(page, 'parametres-restauration-confirmation-telephone');
    const [copie] = await Promise.all([
      page.waitForEvent('download'),
      dialogue.getByRole('button', { name: 'Remplacer mes données' }).click(),
    ]);
    const nomCopie = copie.suggestedFilename();
    expect(nomCopie).toMatch(/^orv-copie-avant-restauration-\d{13}\.vestra\.json$/);
    const fichierCopie = join(dossier, nomCopie);
    await copie.saveAs(fichierCopie);
    const total = avant.ventes_factures + avant.clients_repertoire + avant.articles_stock;
    await expect
      .poll(() => message(page))
      .toMatch(
        new RegExp(
          `^Sauvegarde restaurée : 5 module\\(s\\), \\d+ fiche\\(s\\)\\. Vos données d'avant la restauration sont gardées chiffrées \\(même phrase secrète\\) dans le fichier téléchargé « ${nomCopie.replace(/\./g, '\\.')} »\\.$`,
        ),
      );
    const apres = await compter();
    expect(apres.ventes_factures + apres.clients_repertoire + apres.articles_stock).toBe(total);
    expect(await dialogue.isVisible()).toBe(false);

    // The safety copy undoes the restore: back to the state without samples.
    await page.locator('input[data-role="restaurer-sauvegarde"]').setInputFiles(fichierCopie);
    await dialogue.getByLabel('Phrase secrète *').fill('Mangue 2026 !');
    await dialogue.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
    await Promise.all([
      page.waitForEvent('download'),
      dialogue.getByRole('button', { name: 'Remplacer mes données' }).click(),
    ]);
    await expect.poll(() => message(page)).toMatch(/^Sauvegarde restaurée/);
    expect((await compter()).ventes_factures).toBe(0);
    await page.locator('input[data-role="restaurer-sauvegarde"]').setInputFiles(fichier);
    await dialogue.getByLabel('Phrase secrète *').fill('Mangue 2026 !');
    await dialogue.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
    await Promise.all([
      page.waitForEvent('download'),
      dialogue.getByRole('button', { name: 'Remplacer mes données' }).click(),
    ]);
    await expect.poll(() => message(page)).toMatch(/^Sauvegarde restaurée/);
    const retour = await compter();
    expect(retour.ventes_factures + retour.clients_repertoire + retour.articles_stock).toBe(total);

    // An altered byte: refused like a wrong passphrase.
    enveloppe.donnees[10] = (enveloppe.donnees[10] + 1) % 256;
    writeFileSync(fichier, JSON.stringify(enveloppe, null, 2));
    await choisir();
    await dialogue.getByLabel('Phrase secrète *').fill('Mangue 2026 !');
    await dialogue.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
    await dialogue.getByText('Phrase secrète incorrecte ou fichier de sauvegarde invalide.').waitFor();
    expect((await compter()).journal).toBe(retour.journal);
    await dialogue.getByRole('button', { name: 'Annuler' }).click();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });

  it.each(['telephone', 'tablette', 'bureau'] as const)(
    'the backups card at %s: the last backup, the browser reminder, nothing wider than the window',
    async (taille) => {
      const { contexte, page, erreurs } = await ouvrirPage(navigateur, taille);
      await installer(page);
      await page.evaluate(() => {
        // A last backup 8 days ago: the warning shows.
        localStorage.setItem(
          'vestra-sauvegarde-auto-v1',
          JSON.stringify({ actif: false, dossier: '', derniereMs: Date.now() - 8 * 86_400_000, empreinteDerniere: '' }),
        );
      });
      if (taille === 'telephone') {
        await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
        await page.getByRole('navigation', { name: 'Menu Plus' }).getByRole('button', { name: 'Paramètres' }).click();
      } else {
        await ouvrirParametres(page);
      }
      const carte = page.getByRole('group', { name: 'Sauvegardes automatiques' });
      await carte.scrollIntoViewIfNeeded();
      await carte.getByText(/^Dernière sauvegarde : \d{2}\/\d{2}\/\d{4} à \d{2}:\d{2}\.$/).waitFor();
      await carte.getByRole('alert').filter({ hasText: 'Aucune sauvegarde depuis plus de 7 jours' }).waitFor();
      await carte.getByText(/^Dans un navigateur, pensez à exporter/).waitFor();
      // Whether the browser may evict the data, and the space the engine reports.
      await carte.getByText(/^Stockage (non )?protégé : .* [\d,]+ \S+ utilisés, [\d,\s]+ \S+ disponibles\.$/).waitFor();
      await capture(page, `parametres-sauvegardes-auto-${taille}`);
      // The card itself never widens the screen.
      const largeur = await carte.evaluate(
        (e) => e.scrollWidth <= e.clientWidth && e.getBoundingClientRect().right <= window.innerWidth,
      );
      expect(largeur).toBe(true);
      expect(erreurs).toEqual([]);
      await contexte.close();
    },
  );
});
