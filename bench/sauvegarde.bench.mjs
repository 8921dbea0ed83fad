// Encrypted backup of 20 000 sales in headless Chromium, through the settings screen:
// export until the browser receives the file, restore until the message, the key
// derivation alone (600 000 PBKDF2 iterations) to tell it apart, and the longest
// main-thread task of each.
import { mkdtempSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrer } from '../outils/servir.mjs';
import { afficher, mediane } from './mesures.mjs';
import { creerProprietaire, distConstruit, semerVentes } from './semis.mjs';

const N = 20000;
const ESSAIS = 3;
const PHRASE = 'Mangue 2026 !';
const dist = distConstruit();
const dossier = mkdtempSync(join(tmpdir(), 'vestra-banc-sauvegarde-'));
const { serveur, url } = await demarrer(dist, 0);
const navigateur = await lancerChromium();
try {
  const contexte = await navigateur.newContext({ viewport: { width: 1200, height: 800 }, locale: 'fr-FR' });
  const page = await contexte.newPage();
  await creerProprietaire(page, url);
  await semerVentes(page, N);
  await page.getByRole('button', { name: 'Paramètres' }).first().click();
  await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).waitFor();

  // The longest task seen on the page's thread since the last call.
  await page.evaluate(() => {
    window.__plusLongue = 0;
    new PerformanceObserver((l) => {
      for (const e of l.getEntries()) window.__plusLongue = Math.max(window.__plusLongue, e.duration);
    }).observe({ type: 'longtask' });
  });
  const plusLongue = () =>
    page.evaluate(() => {
      const v = window.__plusLongue;
      window.__plusLongue = 0;
      return v;
    });

  const derivations = [];
  for (let i = 0; i < ESSAIS; i++) {
    derivations.push(
      await page.evaluate(async () => {
        const s = crypto.subtle;
        const t0 = performance.now();
        const cle = await s.importKey('raw', new TextEncoder().encode('Mangue 2026 !'), 'PBKDF2', false, ['deriveKey']);
        await s.deriveKey(
          { name: 'PBKDF2', hash: 'SHA-256', salt: crypto.getRandomValues(new Uint8Array(16)), iterations: 600000 },
          cle,
          { name: 'AES-GCM', length: 256 },
          false,
          ['encrypt'],
        );
        return performance.now() - t0;
      }),
    );
  }
  const derivation = mediane(derivations);

  const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
  const message = page.locator('.p-message > span');
  const exports = [];
  const blocsExport = [];
  let fichier = '';
  for (let i = 0; i < ESSAIS; i++) {
    await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
    await dialogue.getByLabel('Phrase secrète *').fill(PHRASE);
    await plusLongue();
    const t0 = Date.now();
    const [telechargement] = await Promise.all([
      page.waitForEvent('download', { timeout: 120000 }),
      dialogue.getByRole('button', { name: 'Chiffrer et enregistrer' }).click(),
    ]);
    exports.push(Date.now() - t0);
    blocsExport.push(await plusLongue());
    fichier = join(dossier, `sauvegarde-${i}.json`);
    await telechargement.saveAs(fichier);
    await dialogue.waitFor({ state: 'detached' });
  }

  const restaurations = [];
  const blocsRestauration = [];
  for (let i = 0; i < ESSAIS; i++) {
    await page.locator('input[data-role="restaurer-sauvegarde"]').setInputFiles(fichier);
    await dialogue.getByLabel('Phrase secrète *').fill(PHRASE);
    await plusLongue();
    const t0 = Date.now();
    await dialogue.getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
    await message.filter({ hasText: /^Sauvegarde restaurée/ }).waitFor({ timeout: 120000 });
    restaurations.push(Date.now() - t0);
    blocsRestauration.push(await plusLongue());
    await page.getByRole('button', { name: 'Fermer le message' }).click();
  }
  const texte = (await message.count()) ? await message.textContent() : '';
  if (texte) console.log(texte);

  const taille = statSync(fichier).size / 1024 / 1024;
  afficher(`Taille du fichier de sauvegarde (${N} ventes)`, taille, 'Mio');
  afficher('Dérivation de clé PBKDF2 600 000 itérations (médiane)', derivation, 'ms');
  afficher(`Export chiffré de ${N} ventes jusqu'au fichier (médiane de ${ESSAIS})`, mediane(exports), 'ms');
  afficher('  dont hors dérivation de clé', mediane(exports) - derivation, 'ms', '< 2000 ms');
  afficher("  plus longue tâche du fil principal pendant l'export (pire)", Math.max(...blocsExport), 'ms', '≤ 100 ms');
  afficher(`Restauration de ${N} ventes (médiane de ${ESSAIS})`, mediane(restaurations), 'ms');
  afficher('  dont hors dérivation de clé', mediane(restaurations) - derivation, 'ms', '< 2000 ms');
  afficher(
    '  plus longue tâche du fil principal pendant la restauration (pire)',
    Math.max(...blocsRestauration),
    'ms',
    '≤ 100 ms',
  );
} finally {
  await navigateur.close();
  serveur.close();
}
