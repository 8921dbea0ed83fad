// Shared helpers of the end-to-end tests: Debian's Chromium driven by playwright-core,
// and the built page served on the loopback.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import type { Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrer } from '../outils/servir.mjs';
import { lancerChromium } from '../outils/chromium.mjs';

export { lancerChromium };

export const TAILLES = {
  telephone: { width: 390, height: 844 },
  tablette: { width: 800, height: 1000 },
  bureau: { width: 1200, height: 800 },
} as const;

export const DOSSIER_SORTIE = join(process.cwd(), 'test-results');

export async function servirDist(): Promise<{ url: string; fermer: () => Promise<void> }> {
  const { serveur, url } = await demarrer(join(process.cwd(), 'dist'), 0);
  return { url, fermer: () => new Promise((ok) => serveur.close(() => ok())) };
}

/** Collects console errors and page errors so a journey can assert there were none. */
export function surveillerConsole(page: Page): string[] {
  const erreurs: string[] = [];
  page.on('console', (m) => {
    if (m.type() === 'error') erreurs.push(m.text());
  });
  page.on('pageerror', (e) => erreurs.push(String(e)));
  return erreurs;
}

export async function capture(page: Page, nom: string, pagePleine = false): Promise<void> {
  mkdirSync(DOSSIER_SORTIE, { recursive: true });
  await page.screenshot({ path: join(DOSSIER_SORTIE, `${nom}.png`), fullPage: pagePleine });
}

export type { Browser, BrowserContext, Page };

/** A fresh context (own storage) at one of the test sizes, with its console watched. */
export async function ouvrirPage(
  navigateur: Browser,
  taille: keyof typeof TAILLES,
): Promise<{ contexte: BrowserContext; page: Page; erreurs: string[] }> {
  const contexte = await navigateur.newContext({ viewport: TAILLES[taille], locale: 'fr-FR' });
  const page = await contexte.newPage();
  return { contexte, page, erreurs: surveillerConsole(page) };
}

/**
 * A fresh device set up by its owner (PIN 246810) down to the dashboard, with the
 * sample records when asked.
 */
export async function creerProprietaire(
  page: Page,
  adresse: string,
  options: { identifiant?: string; exemples?: boolean } = {},
): Promise<void> {
  await page.goto(adresse);
  await page.getByLabel('Identifiant du Propriétaire *').fill(options.identifiant ?? 'proprietaire');
  await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('246810');
  await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
  await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
  if (!options.exemples) return;
  const exemples = page.getByRole('button', { name: 'Charger des exemples (5 modules)' });
  await exemples.click();
  await exemples.waitFor({ state: 'detached' });
}

/** The page's IndexedDB database. */
export const BASE_PAGE = 'vestra_com_vestra_orvalis';

/** Every record of one store of the page's database. */
export function lireMagasin<T = Record<string, unknown>>(page: Page, magasin: string): Promise<T[]> {
  return page.evaluate(
    ({ base, magasin }) =>
      new Promise<T[]>((ok, ko) => {
        const r = indexedDB.open(base);
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const q = r.result.transaction(magasin, 'readonly').objectStore(magasin).getAll();
          q.onsuccess = () => {
            r.result.close();
            ok(q.result as T[]);
          };
          q.onerror = () => ko(q.error);
        };
      }),
    { base: BASE_PAGE, magasin },
  );
}

/** One record of a store of the page's database, by key. */
export function lireCle<T>(page: Page, magasin: string, cle: string): Promise<T | undefined> {
  return page.evaluate(
    ({ base, magasin, cle }) =>
      new Promise<T | undefined>((ok, ko) => {
        const r = indexedDB.open(base);
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const q = r.result.transaction(magasin, 'readonly').objectStore(magasin).get(cle);
          q.onsuccess = () => {
            r.result.close();
            ok(q.result as T | undefined);
          };
          q.onerror = () => ko(q.error);
        };
      }),
    { base: BASE_PAGE, magasin, cle },
  );
}

/** Writes records straight into a store of the page's database. */
export function ecrireMagasin(page: Page, magasin: string, objets: Record<string, unknown>[]): Promise<void> {
  return page.evaluate(
    ({ base, magasin, objets }) =>
      new Promise<void>((ok, ko) => {
        const r = indexedDB.open(base);
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const tx = r.result.transaction(magasin, 'readwrite');
          for (const o of objets) tx.objectStore(magasin).put(o);
          tx.oncomplete = () => {
            r.result.close();
            ok();
          };
          tx.onerror = () => ko(tx.error);
        };
      }),
    { base: BASE_PAGE, magasin, objets },
  );
}

/**
 * Serves a snapshot of dist/: other work in the same tree may rebuild dist/ while the
 * journeys run, and a page reloaded in the middle of that would find its files gone.
 */
export async function servirCopieDist(): Promise<{ url: string; fermer: () => Promise<void> }> {
  const source = join(process.cwd(), 'dist');
  const copie = mkdtempSync(join(tmpdir(), 'vestra-coquille-'));
  for (let essai = 0; ; essai++) {
    cpSync(source, copie, { recursive: true });
    const html = readFileSync(join(copie, 'index.html'), 'utf8');
    const refs = [...html.matchAll(/(?:src|href)="\.\/(assets\/[^"]+)"/g)].map((m) => m[1]);
    if (refs.length > 0 && refs.every((r) => existsSync(join(copie, r)))) break;
    if (essai > 20) throw new Error('dist/ incomplet : lancez npx vite build');
    rmSync(copie, { recursive: true, force: true });
    await new Promise((ok) => setTimeout(ok, 1000));
  }
  const { serveur: s, url } = (await demarrer(copie, 0)) as { serveur: Server; url: string };
  return {
    url,
    fermer: () =>
      new Promise<void>((ok) =>
        s.close(() => {
          rmSync(copie, { recursive: true, force: true });
          ok();
        }),
      ),
  };
}

export { BINAIRE_HOTE, demarrerHoteSansFenetre, type HoteSansFenetre } from '../outils/hote.mjs';
