// A screen that fails while drawing, in the real shell at the three sizes: a short
// French message and a way back to the dashboard, never a blank page. The failure is
// provoked with a journal entry whose author is an object, which the journal screen
// cannot draw.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  capture,
  creerProprietaire,
  ecrireMagasin,
  lancerChromium,
  ouvrirPage,
  servirCopieDist,
  type Browser,
  type Page,
} from './outils';

let navigateur: Browser;
let serveur: { url: string; fermer: () => Promise<void> };

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirCopieDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

async function ouvrirAudit(page: Page, taille: string): Promise<void> {
  if (taille === 'telephone') {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page
      .getByRole('navigation', { name: 'Menu principal' })
      .getByRole('button', { name: 'Journal SHA-256' })
      .click();
  } else {
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Audit' })
      .click();
  }
}

describe.each(['telephone', 'tablette', 'bureau'] as const)('écran en échec (%s)', (taille) => {
  test('message court, retour au tableau de bord, le reste de l’application utilisable', async () => {
    const { contexte, page } = await ouvrirPage(navigateur, taille);
    await creerProprietaire(page, serveur.url);
    await ecrireMagasin(page, 'journal', [
      {
        id: 'zz-hostile',
        horodatage: '2099-01-01T00:00:00.000Z',
        utilisateur: { toString: 1 },
        action: 'CREATION',
        cible: 'ventes_factures:x',
        details: 'version=1',
        hash_precedent: '0',
        hash_courant: '0',
      },
    ]);
    await ouvrirAudit(page, taille);
    const alerte = page.getByRole('alert').filter({ hasText: "Cet écran n'a pas pu s'afficher." });
    await alerte.waitFor();
    // The frame stays: header and navigation are still there.
    expect(await page.locator('header.v-entete').count()).toBe(1);
    expect(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    await capture(page, `limite-erreur-${taille}`);
    await alerte.getByRole('button', { name: 'Tableau de bord' }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    expect(await page.getByRole('alert').filter({ hasText: "Cet écran n'a pas pu s'afficher." }).count()).toBe(0);
    await contexte.close();
  });
});
