// Sync packages between two devices (two browser profiles): export on one, import on
// the other, conflicts shown side by side and resolved either way, then set aside.
import { mkdtempSync } from 'node:fs';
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
const dossier = mkdtempSync(join(tmpdir(), 'vestra-synchro-'));

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirCopieDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

async function installerAvecExemples(page: Page): Promise<void> {
  await creerProprietaire(page, serveur.url, { exemples: true });
}

async function ecranEquipe(page: Page, telephone: boolean): Promise<void> {
  if (telephone) {
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('navigation', { name: 'Menu Plus' }).getByRole('button', { name: 'Équipe & Wi-Fi' }).click();
  } else {
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Équipe' })
      .click();
  }
  await page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).waitFor();
}

const statut = (page: Page) => page.locator('.s-carte__message > span').textContent();

async function exporter(page: Page, nom: string): Promise<string> {
  const [telechargement] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).click(),
  ]);
  expect(telechargement.suggestedFilename()).toMatch(/^sync-orv-\d{13}\.json$/);
  const chemin = join(dossier, nom);
  await telechargement.saveAs(chemin);
  return chemin;
}

describe('sync packages between two devices', () => {
  it('imports, shows conflicts side by side, resolves them either way and sets the rest aside', async () => {
    const a = await ouvrirPage(navigateur, 'bureau');
    const b = await ouvrirPage(navigateur, 'telephone');
    await installerAvecExemples(a.page);
    // Loaded a moment later, B's samples differ from A's by their creation time only.
    await installerAvecExemples(b.page);
    await ecranEquipe(a.page, false);
    const paquetA = await exporter(a.page, 'a.json');
    await expect
      .poll(() => statut(a.page))
      .toMatch(
        /^Paquet de synchronisation exporté \(incluant 0 suppression\(s\)\)\. Fichier « sync-orv-\d+\.json » téléchargé\.$/,
      );

    await ecranEquipe(b.page, true);
    await b.page.locator('input[data-role="importer-paquet"]').setInputFiles(paquetA);
    const dialogue = b.page.getByRole('dialog', { name: /^Conflit de synchronisation/ });
    await dialogue.waitFor();
    expect(await statut(b.page)).toBe(
      'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 15 conflit(s) à arbitrer.',
    );
    expect(await dialogue.getByRole('heading').first().textContent()).toBe('Conflit de synchronisation (15 restants)');
    expect(await dialogue.getByText('Conflit paquet local (.json)').count()).toBe(1);
    // Only the creation time differs: no highlighted row.
    expect(await dialogue.locator('tr.s-differe').count()).toBe(0);
    expect(await dialogue.locator('thead th').allTextContents()).toEqual([
      'Champ',
      'Ma version locale (v1)',
      'Version distante / Maître (v1)',
    ]);
    await capture(b.page, 'synchro-conflit-telephone');

    await dialogue.getByRole('button', { name: 'Prendre la version distante' }).click();
    await expect
      .poll(() => dialogue.getByRole('heading').first().textContent())
      .toBe('Conflit de synchronisation (14 restants)');
    await dialogue.getByRole('button', { name: 'Garder ma version locale' }).click();
    await expect
      .poll(() => dialogue.getByRole('heading').first().textContent())
      .toBe('Conflit de synchronisation (13 restants)');
    await dialogue.getByRole('button', { name: 'Reporter' }).click();
    await dialogue.waitFor({ state: 'detached' });
    expect(await statut(b.page)).toMatch(/^Conflit résolu sur ex-module1 \(version locale conservée\)\.$/);

    // The two resolved records, now one version above, travel back as replacements.
    const paquetB = await exporter(b.page, 'b.json');
    await a.page.locator('input[data-role="importer-paquet"]').setInputFiles(paquetB);
    await a.page.getByRole('dialog', { name: /^Conflit de synchronisation \(13 restants\)/ }).waitFor();
    expect(await statut(a.page)).toBe(
      'Synchronisation : 0 ajouté(s), 2 mis à jour, 0 supprimé(s), 13 conflit(s) à arbitrer.',
    );
    await capture(a.page, 'synchro-conflit-bureau');
    await a.page.keyboard.press('Escape');
    await expect.poll(() => a.page.getByRole('dialog').count()).toBe(0);
    expect([...a.erreurs, ...b.erreurs]).toEqual([]);
    await a.contexte.close();
    await b.contexte.close();
  });

  it('a file that is not a package says so and changes nothing', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'tablette');
    await installerAvecExemples(page);
    await ecranEquipe(page, false);
    await page
      .locator('input[data-role="importer-paquet"]')
      .setInputFiles({ name: 'x.json', mimeType: 'application/json', buffer: Buffer.from('{"tables": ') });
    await expect.poll(() => statut(page)).toBe('Fichier de synchronisation invalide.');
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});
