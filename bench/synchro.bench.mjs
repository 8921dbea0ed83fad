// Sync packages of 20 000 sales in headless Chromium, through the team screen: export
// until the browser receives the file, import on a second device until the summary,
// and the longest main-thread task of each.
import { mkdtempSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrer } from '../outils/servir.mjs';
import { afficher, mediane } from './mesures.mjs';
import { creerProprietaire, distConstruit, semerVentes } from './semis.mjs';

const N = 20000;
const ESSAIS = 3;
const dist = distConstruit();
const dossier = mkdtempSync(join(tmpdir(), 'vestra-banc-synchro-'));
const { serveur, url } = await demarrer(dist, 0);
const navigateur = await lancerChromium();

async function appareil() {
  const contexte = await navigateur.newContext({ viewport: { width: 1200, height: 800 }, locale: 'fr-FR' });
  const page = await contexte.newPage();
  await creerProprietaire(page, url);
  await page.evaluate(() => {
    window.__plusLongue = 0;
    new PerformanceObserver((l) => {
      for (const e of l.getEntries()) window.__plusLongue = Math.max(window.__plusLongue, e.duration);
    }).observe({ type: 'longtask' });
  });
  return page;
}

const plusLongue = (page) =>
  page.evaluate(() => {
    const v = window.__plusLongue;
    window.__plusLongue = 0;
    return v;
  });

const equipe = async (page) => {
  await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Équipe' }).click();
  await page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).waitFor();
};

try {
  const a = await appareil();
  await semerVentes(a, N);
  await equipe(a);
  const exports = [];
  const blocsExport = [];
  let fichier = '';
  for (let i = 0; i < ESSAIS; i++) {
    await plusLongue(a);
    const t0 = Date.now();
    const [telechargement] = await Promise.all([
      a.waitForEvent('download', { timeout: 120000 }),
      a.getByRole('button', { name: 'Exporter paquet sync (.json)' }).click(),
    ]);
    exports.push(Date.now() - t0);
    fichier = join(dossier, `paquet-${i}.json`);
    await telechargement.saveAs(fichier);
    blocsExport.push(await plusLongue(a));
  }

  // The same export in the desktop window hands the package to the bridge in base64: a
  // stand-in bridge that only takes the text shows the page's own share of that path.
  await a.evaluate(() => {
    window.__remis = 0;
    window.__VESTRA_PONT__ = {
      invoquer: async (commande, args) => {
        if (commande !== 'enregistrer_fichier_local') return null;
        window.__remis++;
        return `/banc/${args.nomFichier}`;
      },
    };
  });
  const blocsPont = [];
  for (let i = 1; i <= ESSAIS; i++) {
    await plusLongue(a);
    await a.getByRole('button', { name: 'Exporter paquet sync (.json)' }).click();
    await a.waitForFunction((n) => window.__remis === n, i, { timeout: 120000 });
    await a.waitForTimeout(300);
    blocsPont.push(await plusLongue(a));
  }
  await a.evaluate(() => delete window.__VESTRA_PONT__);

  // Each import lands on a device that does not hold the records yet.
  const imports = [];
  const blocsImport = [];
  for (let i = 0; i < ESSAIS; i++) {
    const b = await appareil();
    await equipe(b);
    await plusLongue(b);
    const t0 = Date.now();
    await b.locator('input[data-role="importer-paquet"]').setInputFiles(fichier);
    await b
      .locator('.s-carte__message > span')
      .filter({ hasText: /^Synchronisation : / })
      .waitFor({ timeout: 120000 });
    imports.push(Date.now() - t0);
    blocsImport.push(await plusLongue(b));
    if (i === 0) console.log(await b.locator('.s-carte__message > span').textContent());
    await b.context().close();
  }
  afficher(`Taille du paquet (${N} ventes)`, statSync(fichier).size / 1024 / 1024, 'Mio');
  afficher(`Export du paquet de ${N} ventes (médiane de ${ESSAIS})`, mediane(exports), 'ms', '< 2000 ms');
  afficher("  plus longue tâche du fil principal pendant l'export (pire)", Math.max(...blocsExport), 'ms', '≤ 100 ms');
  afficher(
    "  plus longue tâche du fil principal, export confié au pont de l'hôte (pire)",
    Math.max(...blocsPont),
    'ms',
    '≤ 100 ms',
  );
  afficher(`Import du paquet sur un autre appareil (médiane de ${ESSAIS})`, mediane(imports), 'ms', '< 2000 ms');
  afficher("  plus longue tâche du fil principal pendant l'import (pire)", Math.max(...blocsImport), 'ms', '≤ 100 ms');
} finally {
  await navigateur.close();
  serveur.close();
}
