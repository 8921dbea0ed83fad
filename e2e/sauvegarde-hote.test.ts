// Backups and the journal's head through the real headless host: the head lands in the
// host's state folder after each entry, and a journal whose last entries were deleted
// from the page's store reads "Anomalie détectée" on the journal screen.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  BASE_PAGE,
  TAILLES,
  capture,
  creerProprietaire,
  demarrerHoteSansFenetre,
  lancerChromium,
  lireMagasin,
  surveillerConsole,
  type Browser,
  type HoteSansFenetre,
} from './outils';

let lance: HoteSansFenetre;
let navigateur: Browser;

beforeAll(async () => {
  lance = await demarrerHoteSansFenetre();
  navigateur = await lancerChromium();
});
afterAll(async () => {
  await navigateur?.close();
  await lance?.arreter();
});

const fichierTete = () => join(lance.maison, '.local', 'share', 'VESTRA', 'com.vestra.orvalis', 'tete_journal.json');
const lireTete = () =>
  existsSync(fichierTete())
    ? (JSON.parse(readFileSync(fichierTete(), 'utf8')) as { total: number; dernier: string })
    : null;

describe('journal head on the desktop', () => {
  it('follows the journal in the state folder and shows a deleted tail as an anomaly', async () => {
    const contexte = await navigateur.newContext({ viewport: TAILLES.bureau, locale: 'fr-FR' });
    const page = await contexte.newPage();
    const erreurs = surveillerConsole(page);
    await creerProprietaire(page, lance.adresse, { exemples: true });
    const journal = () =>
      lireMagasin<{ id: string; horodatage: string; hash_courant: string }>(page, 'journal').then((e) =>
        e.sort((a, b) => (a.horodatage < b.horodatage ? -1 : a.horodatage > b.horodatage ? 1 : a.id < b.id ? -1 : 1)),
      );
    const entrees = await journal();
    expect(entrees.length).toBeGreaterThanOrEqual(2);
    await expect.poll(() => lireTete()?.total).toBe(entrees.length);
    expect(lireTete()?.dernier).toBe(entrees.at(-1)!.hash_courant);

    // The last entry removed from the page's store, as a hand in the data folder would.
    await page.evaluate(
      ({ base, id }) =>
        new Promise<void>((ok, ko) => {
          const r = indexedDB.open(base);
          r.onsuccess = () => {
            const tx = r.result.transaction('journal', 'readwrite');
            tx.objectStore('journal').delete(id);
            tx.oncomplete = () => {
              r.result.close();
              ok();
            };
            tx.onerror = () => ko(tx.error);
          };
          r.onerror = () => ko(r.error);
        }),
      { base: BASE_PAGE, id: entrees.at(-1)!.id },
    );
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: /Audit|Journal/ })
      .first()
      .click();
    await page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }).click();
    const alerte = page.getByRole('alert').filter({ hasText: 'Anomalie détectée' });
    await alerte.waitFor();
    expect(await alerte.textContent()).toBe(
      `Anomalie détectée à l'index ${entrees.length - 1} : 1 entrée(s) manquent à la fin du journal ` +
        `(${entrees.length - 1} présentes, ${entrees.length} enregistrées auparavant).`,
    );
    for (const [nom, taille] of Object.entries(TAILLES)) {
      await page.setViewportSize(taille);
      await alerte.scrollIntoViewIfNeeded();
      expect(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
      await capture(page, `journal-fin-supprimee-${nom}`);
    }
    expect(lireTete()?.total).toBe(entrees.length);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});
