// Shared helpers of the end-to-end tests: Debian's Chromium driven by playwright-core,
// and the built page served on the loopback.
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Server } from 'node:http';
// @ts-expect-error plain ES module without types
import { demarrer } from '../outils/servir.mjs';

export const TAILLES = {
  telephone: { width: 390, height: 844 },
  tablette: { width: 800, height: 1000 },
  bureau: { width: 1200, height: 800 },
} as const;

export const DOSSIER_SORTIE = join(process.cwd(), 'test-results');

export async function lancerChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--no-first-run', '--disable-sync', '--disable-quic'],
  });
}

export async function servirDist(): Promise<{ url: string; fermer: () => Promise<void> }> {
  const { serveur, url } = (await demarrer(join(process.cwd(), 'dist'), 0)) as { serveur: Server; url: string };
  return { url, fermer: () => new Promise((ok) => serveur.close(() => ok())) };
}

/** Collects console errors and page errors so a journey can assert there were none. */
export function surveillerConsole(page: Page): string[] {
  const erreurs: string[] = [];
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  page.on('pageerror', (e) => erreurs.push(String(e)));
  return erreurs;
}

export async function capture(page: Page, nom: string): Promise<void> {
  mkdirSync(DOSSIER_SORTIE, { recursive: true });
  await page.screenshot({ path: join(DOSSIER_SORTIE, `${nom}.png`) });
}

export type { Browser, BrowserContext, Page };
