// The list, the form and the record sheet of every module, at phone and desktop sizes,
// with the sample records loaded: on each, the page is no wider than the window and no
// amount is cut; screenshots are kept in test-results/ for a look.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { TAILLES, capture, lancerChromium, servirDist, surveillerConsole, type Browser, type Page } from './outils';

let navigateur: Browser;
let serveur: { url: string; fermer: () => Promise<void> };

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

const MODULES = [
  ['module1', 'Ventes et facturation', 'Lot standard A'],
  ['module2', 'Clients et répertoire', 'Mabiala / Établissements Mabiala Commerce'],
  ['module3', 'Stocks et articles', 'Lot standard A'],
  ['module4', 'Caisse et encaissements', 'CAI-2026-011'],
  ['module5', 'Dépenses et rapports', 'DEP-2026-011'],
] as const;

/** Where the screen breaks the layout rules: its width past the window, and the amounts cut. */
function defautsMiseEnPage(page: Page) {
  return page.evaluate(() => {
    const montant = /^-?\d{1,3}([\s\u00A0\u202F]\d{3})*([\s\u00A0\u202F]?[A-Z]{2,5})$/;
    const coupes: string[] = [];
    let vus = 0;
    for (const el of document.querySelectorAll<HTMLElement>('body *')) {
      if (el.children.length > 0 || !el.checkVisibility()) continue;
      const texte = (el.textContent ?? '').trim();
      if (!montant.test(texte)) continue;
      vus++;
      // An inline element has no box of its own: its nearest block holds it.
      let boite: HTMLElement | null = el;
      while (boite && getComputedStyle(boite).display === 'inline') boite = boite.parentElement;
      if (boite && boite.scrollWidth > boite.clientWidth + 1) coupes.push(texte);
    }
    const debord = document.documentElement.scrollWidth - window.innerWidth;
    return { debord: Math.max(0, debord), coupes, vus };
  });
}

let montantsVus = 0;

async function verifier(page: Page, nom: string) {
  await capture(page, nom);
  const { vus, ...defauts } = await defautsMiseEnPage(page);
  montantsVus += vus;
  expect(defauts, nom).toEqual({ debord: 0, coupes: [] });
}

async function ouvrir(page: Page, telephone: boolean, nom: string) {
  if (telephone) {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: nom }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: nom }).click();
  }
  await page.getByRole('heading', { name: nom, level: 2 }).waitFor();
}

describe.each(['bureau', 'telephone'] as const)('captures (%s)', (taille) => {
  test('liste, formulaire et fiche des cinq modules', async () => {
    montantsVus = 0;
    const contexte = await navigateur.newContext({ viewport: TAILLES[taille], locale: 'fr-FR' });
    const page = await contexte.newPage();
    const erreurs = surveillerConsole(page);
    await page.goto(serveur.url);
    await page.getByLabel('Identifiant du Propriétaire *').fill('proprietaire');
    await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('246810');
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total').filter({ hasText: /^15$/ }).waitFor();
    const telephone = taille === 'telephone';
    for (const [id, nom, premier] of MODULES) {
      await ouvrir(page, telephone, nom);
      await page.getByTestId('compte').filter({ hasText: '3 éléments (exemples)' }).waitFor();
      await verifier(page, `modules-${taille}-${id}-liste`);
      await page.getByRole('button', { name: `Ajouter ${nom}` }).click();
      await page.getByRole('button', { name: 'Enregistrer', exact: true }).waitFor();
      await verifier(page, `modules-${taille}-${id}-formulaire`);
      await page.getByRole('button', { name: 'Retour' }).first().click();
      await page.getByTestId('compte').waitFor();
      if (telephone) {
        await page
          .getByRole('button', { name: `Actions pour ${premier}` })
          .first()
          .click();
        await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
      } else {
        await page.getByRole('button', { name: 'Ouvrir', exact: true }).first().click();
      }
      await page.getByRole('heading', { name: new RegExp(`^Fiche ${nom} — `) }).waitFor();
      await verifier(page, `modules-${taille}-${id}-fiche`);
      await page.getByRole('button', { name: 'Fermer', exact: true }).first().click();
      await page.getByTestId('compte').waitFor();
    }
    // The amount check looked at amounts (the sample sales and movements show some).
    expect(montantsVus).toBeGreaterThan(10);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});
