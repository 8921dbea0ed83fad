// Automatic backup of 20 000 sales through the real headless host while the owner types
// in a form: turned on from Settings (key derived in the worker, kept by the host), then
// the page's own schedule writes the file. Reports the longest main-thread task and the
// total of long tasks from the moment it was turned on until the file is on disk.
import { existsSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrerHoteSansFenetre } from '../outils/hote.mjs';
import { afficher } from './mesures.mjs';
import { creerProprietaire, distConstruit, semerVentes } from './semis.mjs';

const N = Number(process.env.VESTRA_BANC_VENTES) || 20000;
distConstruit();
const lance = await demarrerHoteSansFenetre();
const navigateur = await lancerChromium();
try {
  const page = await navigateur.newPage({ viewport: { width: 1200, height: 800 }, locale: 'fr-FR' });
  await creerProprietaire(page, lance.adresse);
  await semerVentes(page, N);
  await page.getByRole('button', { name: 'Paramètres' }).first().click();
  await page.evaluate(() => {
    window.__taches = [];
    new PerformanceObserver((l) => {
      for (const e of l.getEntries()) window.__taches.push(e.duration);
    }).observe({ type: 'longtask' });
  });
  const carte = page.getByRole('group', { name: 'Sauvegardes automatiques' });
  await carte.getByLabel('Phrase secrète des sauvegardes *').fill('Mangue 2026 !');
  await carte.getByRole('button', { name: 'Activer les sauvegardes automatiques' }).click();
  // The key is derived (in the worker) before the first backup starts.
  await carte.getByText(/^Sauvegardes automatiques activées/).waitFor({ timeout: 60000 });
  const dossier = join(lance.maison, 'Documents', 'VESTRA Orvalis', 'Sauvegardes');
  const fichier = () =>
    existsSync(dossier)
      ? readdirSync(dossier).find((n) => /^orv-sauvegarde-auto-\d+\.vestra\.json$/.test(n))
      : undefined;
  const champ = page.getByLabel('Entreprise *');
  const t0 = Date.now();
  let frappes = 0;
  // Turning them on writes the first one at once.
  while (!fichier() && Date.now() - t0 < 180000) {
    await champ.press(frappes % 2 ? 'Backspace' : 'a');
    frappes++;
    await page.waitForTimeout(100);
  }
  const nom = fichier();
  const taches = await page.evaluate(() => window.__taches);
  if (!nom) {
    console.log('Aucune sauvegarde automatique écrite en 3 minutes.');
  } else {
    afficher(
      `Sauvegarde automatique de ${N} ventes : taille du fichier`,
      statSync(join(dossier, nom)).size / 1048576,
      'Mio',
    );
    afficher(
      '  plus longue tâche du fil principal pendant la frappe',
      taches.length ? Math.max(...taches) : 0,
      'ms',
      '≤ 50 ms',
    );
    afficher(
      '  tâches longues (> 50 ms) du fil principal, cumul',
      taches.reduce((a, b) => a + b, 0),
      'ms',
    );
    afficher('  nombre de tâches longues', taches.length, '');
  }
} finally {
  await navigateur.close();
  await lance.arreter();
}
