// Start-up figures of the page: the size of what the first screen fetched (JavaScript
// and CSS, Brotli-compressed as the host stores them) and the time from navigation to
// a lock screen that accepts a PIN, in headless Chromium.
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrer } from '../outils/servir.mjs';
import { creerProprietaire, distConstruit } from './semis.mjs';
import { afficher, mediane } from './mesures.mjs';

const DIST = distConstruit();

// A snapshot of dist/, so that a rebuild running meanwhile cannot pull files away.
const copie = mkdtempSync(join(tmpdir(), 'vestra-banc-demarrage-'));
cpSync(DIST, copie, { recursive: true });
const { serveur, url } = await demarrer(copie, 0);
const navigateur = await lancerChromium();
try {
  const contexte = await navigateur.newContext({ viewport: { width: 1200, height: 800 } });
  // One owner account, made through the real setup screen.
  const prep = await contexte.newPage();
  await creerProprietaire(prep, url);
  await prep.close();

  // Each new tab has its own session storage: it starts on the lock screen, assets
  // fetched again (the server forbids caching).
  // The lock screen puts the focus in its PIN field once it is mounted and usable.
  await contexte.addInitScript(() => {
    document.addEventListener(
      'focusin',
      (e) => {
        if (e.target && e.target.id === 'verrou-pin' && window.__verrouPret === undefined)
          window.__verrouPret = performance.now();
      },
      true,
    );
  });
  const temps = [];
  const etapes = {};
  let chargees = null;
  let manques = 0;
  for (let i = 0; i < 15; i++) {
    const page = await contexte.newPage();
    await page.goto(url);
    try {
      await page.waitForFunction(() => window.__verrouPret !== undefined, null, { timeout: 30000, polling: 50 });
    } catch {
      manques++;
      console.log(
        `  essai ${i + 1} : écran de verrouillage non prêt après 30 s — ${(await page.evaluate(() => document.body.innerText.slice(0, 120))).replace(/\s+/g, ' ')}`,
      );
      await page.close();
      continue;
    }
    // What the page fetched to get there: the start-up bundle (lazy screens and the PDF
    // writer are only fetched later, on use).
    chargees ??= await page.evaluate(() =>
      performance
        .getEntriesByType('resource')
        .filter((e) => e.startTime <= window.__verrouPret)
        .map((e) => new URL(e.name).pathname)
        .filter((p) => /\.(js|css)$/.test(p)),
    );
    const m = await page.evaluate(() => {
      const marque = (n) => performance.getEntriesByName(n)[0]?.startTime ?? NaN;
      const nav = performance.getEntriesByType('navigation')[0];
      return {
        pret: window.__verrouPret,
        html: nav?.responseEnd ?? NaN,
        script: marque('vestra-script'),
        base: marque('vestra-base'),
        comptes: marque('vestra-comptes'),
      };
    });
    temps.push(m.pret);
    for (const cle of ['html', 'script', 'base', 'comptes']) (etapes[cle] ??= []).push(m[cle]);
    await page.close();
  }
  let brut = 0;
  let compresse = 0;
  let pdfmake = false;
  for (const f of new Set(chargees ?? [])) {
    const contenu = readFileSync(join(copie, f.replace(/^\//, '')));
    brut += contenu.length;
    compresse += brotliCompressSync(contenu, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    if (/pdfmake|PdfPrinter/.test(contenu.toString('utf8'))) pdfmake = true;
  }
  afficher(
    `Paquet de démarrage (${new Set(chargees ?? []).size} fichiers JS+CSS chargés jusqu'au verrouillage), brut`,
    brut / 1024,
    'Ko',
  );
  afficher('Paquet de démarrage compressé Brotli', compresse / 1024, 'Ko', '< 150 Ko');
  afficher('pdfmake dans le paquet de démarrage', pdfmake ? 'oui' : 'non', '', 'non');
  afficher(`Navigation → écran de verrouillage prêt (médiane de ${temps.length})`, mediane(temps), 'ms', '< 500 ms');
  if (manques) afficher('  essais sans écran prêt', manques, '');
  afficher('  jalon : page HTML reçue à', mediane(etapes.html), 'ms');
  afficher('  jalon : script principal lancé à', mediane(etapes.script), 'ms');
  afficher('  jalon : base locale ouverte à', mediane(etapes.base), 'ms');
  afficher('  jalon : comptes et identité lus à', mediane(etapes.comptes), 'ms');
  afficher('  meilleur / pire', `${Math.round(Math.min(...temps))} / ${Math.round(Math.max(...temps))}`, 'ms');
} finally {
  await navigateur.close();
  serveur.close();
  rmSync(copie, { recursive: true, force: true });
}
