// The real application served by the headless host: the synthesis report's PDF goes
// through the host's command bridge into the Documents folder, and the journal screen
// is reached through the shell's navigation.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  TAILLES,
  creerProprietaire,
  capture,
  demarrerHoteSansFenetre,
  lancerChromium,
  surveillerConsole,
  type Browser,
  type HoteSansFenetre,
  type Page,
} from './outils';

let hoteLance: HoteSansFenetre;
let maison: string;
let adresse: string;
let navigateur: Browser;
let page: Page;

beforeAll(async () => {
  hoteLance = await demarrerHoteSansFenetre();
  ({ maison, adresse } = hoteLance);
  navigateur = await lancerChromium();
  page = await (await navigateur.newContext({ viewport: TAILLES.bureau })).newPage();
});

afterAll(async () => {
  await navigateur?.close();
  await hoteLance?.arreter();
});

describe('documents in the application served by the host', () => {
  it('saves the synthesis report into the Documents folder through the bridge', async () => {
    const erreurs = surveillerConsole(page);
    await creerProprietaire(page, adresse, { exemples: true });

    // The start-up bundle carries neither the PDF writer nor its fonts.
    const charges = await page.evaluate(() =>
      performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()!),
    );
    expect(charges.filter((n) => /pdfmake|vfs_fonts|pdf\.worker/.test(n))).toEqual([]);
    await page.getByRole('button', { name: /Rapport PDF \/ Imprimer la synthèse/ }).click();
    const d = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : Rapport de synthèse — / });
    await d.waitFor();
    expect(await d.locator('.v-feuille__totaux').textContent()).toBe('TOTAL GÉNÉRAL15');
    await d.getByRole('button', { name: 'Enregistrer PDF' }).click();
    const attendu = join(maison, 'Documents', 'VESTRA Orvalis', 'Synthese-orv-portrait.pdf');
    await expect
      .poll(() => d.getByRole('status').textContent(), { timeout: 30000 })
      .toBe(`Fichier enregistré dans : ${attendu} (Portrait (A4 vertical))`);
    expect(readFileSync(attendu).subarray(0, 5).toString()).toBe('%PDF-');
    const texte = execFileSync('pdftotext', ['-layout', attendu, '-'], { encoding: 'utf8' });
    expect(texte).toContain('RAPPORT DE SYNTHÈSE');
    expect(texte).toMatch(/TOTAL GÉNÉRAL\s+15/);
    await capture(page, 'documents-hote-synthese');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(erreurs).toEqual([]);
  });

  it('opens the list and blank form documents from the sales screen', async () => {
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: /Ventes/ })
      .first()
      .click();
    await page.getByRole('heading', { name: 'Ventes et facturation', level: 2 }).waitFor();
    await page.getByRole('button', { name: 'PDF / Imprimer la liste' }).click();
    let d = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : État — Ventes et facturation' });
    await d.waitFor();
    expect(await d.getByRole('radio', { name: 'Paysage' }).getAttribute('aria-checked')).toBe('true');
    expect(await d.locator('.v-feuille thead th').allTextContents()).toEqual([
      'Numéro de vente',
      'Date',
      'Client',
      'Montant total',
      'Reste à payer',
      'Statut',
      'Article ou prestation',
      'Quantité',
      'Prix unitaire',
    ]);
    expect(await d.locator('.v-feuille__totaux td').first().textContent()).toBe('TOTAL (3)');
    await d.getByRole('button', { name: 'Fermer le visualiseur documentaire' }).click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);

    await page.getByRole('button', { name: 'Fiche vierge papier' }).click();
    d = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : Fiche de saisie vierge — Ventes et facturation' });
    await d.waitFor();
    expect(await d.locator('.v-feuille tbody tr').count()).toBe(10);
    await d.getByRole('radio', { name: 'Portrait' }).click();
    await expect.poll(() => d.locator('.v-feuille tbody tr').count()).toBe(12);
    await capture(page, 'documents-hote-fiche-vierge');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
  });

  it('opens the journal screen from the navigation and verifies the chain', async () => {
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: /Audit|Journal/ })
      .first()
      .click();
    await page.getByRole('heading', { name: "Journal d'audit SHA-256", level: 2 }).waitFor();
    await page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }).click();
    await page.getByText(/^Chaîne SHA-256 intacte \(\d+ entrées\)\.$/).waitFor();
    expect(await page.locator('.v-journal tbody tr').count()).toBeGreaterThan(0);
  });

  it('saves an encrypted backup into the Documents folder through the bridge', async () => {
    await page.getByRole('button', { name: 'Paramètres' }).first().click();
    await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
    await dialogue.getByLabel('Phrase secrète *').fill('Mangue 2026 !');
    await dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
    const dossier = join(maison, 'Documents', 'VESTRA Orvalis');
    const message = page.locator('.p-message > span');
    await expect
      .poll(() => message.textContent(), { timeout: 30000 })
      .toMatch(
        /^Sauvegarde chiffrée AES-256-GCM créée\. Fichier enregistré dans : .*orv-sauvegarde-\d{13}\.vestra\.json$/,
      );
    const chemin = (await message.textContent())!.replace(/^.*Fichier enregistré dans : /, '');
    expect(chemin.startsWith(dossier)).toBe(true);
    const texte = readFileSync(chemin, 'utf8');
    const enveloppe = JSON.parse(texte);
    expect([enveloppe.version, enveloppe.algorithme, enveloppe.kdf, enveloppe.iterations]).toEqual([
      1,
      'AES-256-GCM',
      'PBKDF2-SHA-256',
      600000,
    ]);
    // Each byte on a line of its own, as the page wrote it.
    expect(texte).toBe(JSON.stringify(enveloppe, null, 2));
    expect(enveloppe.donnees.length).toBeGreaterThan(1000);
  });
});
