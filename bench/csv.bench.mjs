// CSV import of 5 000 sales through the list's "Importer CSV" tool in headless Chromium,
// every record with its journal entry: lines per second from the file choice to the
// final message, and the longest main-thread task while it runs (long tasks reported by
// the browser, and the longest wait of a 10 ms heartbeat).
// The task that draws the imported rows with the final message, and those of the two
// seconds after it (the list and the menus reading the larger table again), are
// reported apart.
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrer } from '../outils/servir.mjs';
import { creerProprietaire, distConstruit } from './semis.mjs';
import { afficher, mediane } from './mesures.mjs';

const N = 5000;
const ESSAIS = 3;
const dist = distConstruit();

function fichier(n, decalage) {
  const lignes = [
    'Numéro de vente;Date;Client;Article ou prestation;Quantité;Prix unitaire;Montant encaissé;Statut;Observations',
  ];
  for (let i = 0; i < n; i++) {
    const k = i + decalage;
    const note = k % 50 === 0 ? `"Livraison ""express"";\nrappeler le ${k}"` : 'Livraison au dépôt principal';
    lignes.push(
      `VTE-2026-${String(k).padStart(5, '0')};01/02/2026;Établissements ${k % 313};Sacs de ciment;${1 + (k % 40)};` +
        `${500 * (1 + (k % 97))};${(k % 3) * 1000};Actif;${note}`,
    );
  }
  return Buffer.from('\ufeff' + lignes.join('\r\n'), 'utf8');
}

const { serveur, url } = await demarrer(dist, 0);
const navigateur = await lancerChromium();

/** One import of n lines into the open sales list; answers its duration and the longest tasks. */
async function importer(page, n, decalage) {
  await page.evaluate(() => {
    const m = { debut: 0, fin: 0, taches: [], ecart: 0 };
    window.__mesureCsv = m;
    new PerformanceObserver((liste) => {
      for (const e of liste.getEntries()) m.taches.push({ debut: e.startTime, duree: e.duration });
    }).observe({ type: 'longtask' });
    const entree = document.querySelector('[data-testid="selecteur-csv"]');
    entree.addEventListener(
      'change',
      () => {
        m.debut = performance.now();
        // Heartbeat every 10 ms (a tighter one would itself take the CPU the import needs):
        // how late it fires is how long the main thread was held.
        const PAS = 10;
        let attendu = performance.now() + PAS;
        const battre = () => {
          // Stops at the final message: the list's drawing of the new rows is counted apart.
          if (m.fin) return;
          const t = performance.now();
          m.ecart = Math.max(m.ecart, t - attendu + PAS);
          attendu = t + PAS;
          setTimeout(battre, PAS);
        };
        setTimeout(battre, PAS);
      },
      { capture: true, once: true },
    );
    const statut = document.querySelector('[role="status"]');
    new MutationObserver((_, obs) => {
      if (/ligne\(s\) importée\(s\)|Impossible de lire/.test(statut.textContent)) {
        m.fin = performance.now();
        obs.disconnect();
      }
    }).observe(statut, { childList: true, subtree: true, characterData: true });
  });
  const [selecteur] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'Importer CSV' }).click(),
  ]);
  await selecteur.setFiles({ name: 'ventes.csv', mimeType: 'text/csv', buffer: fichier(n, decalage) });
  await page.waitForFunction(() => window.__mesureCsv.fin > 0, null, { timeout: 300000 });
  await page.waitForTimeout(2000);
  const m = await page.evaluate(() => window.__mesureCsv);
  const message = await page.getByRole('status').textContent();
  if (!message.includes(`${n} ligne(s) importée(s)`)) throw new Error(`import incomplet : ${message}`);
  // The task that hands the file to the page belongs to the test driver: it starts before the choice.
  const plusLongue = (liste) => (liste.length ? Math.max(...liste.map((t) => t.duree)) : 0);
  // The task that shows the final message also draws the imported rows: it ends after the message.
  return {
    duree: m.fin - m.debut,
    tache: plusLongue(m.taches.filter((t) => t.debut >= m.debut && t.debut + t.duree <= m.fin)),
    tacheApres: plusLongue(m.taches.filter((t) => t.debut + t.duree > m.fin)),
    ecart: m.ecart,
  };
}

try {
  const debits = [];
  const taches = [];
  const tachesApres = [];
  const ecarts = [];
  const debitsPleins = [];
  for (let essai = 0; essai < ESSAIS; essai++) {
    const contexte = await navigateur.newContext({ viewport: { width: 1200, height: 800 }, locale: 'fr-FR' });
    const page = await contexte.newPage();
    await creerProprietaire(page, url);
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Ventes et facturation' })
      .click();
    await page.waitForSelector('section[data-lecture="finie"]');
    const r = await importer(page, N, 0);
    debits.push(N / (r.duree / 1000));
    taches.push(r.tache);
    tachesApres.push(r.tacheApres);
    ecarts.push(r.ecart);
    // The same again into a table that already holds the first 5 000 (list and copy larger).
    await page.waitForSelector('section[data-lecture="finie"]');
    const r2 = await importer(page, N, N);
    debitsPleins.push(N / (r2.duree / 1000));
    taches.push(r2.tache);
    tachesApres.push(r2.tacheApres);
    ecarts.push(r2.ecart);
    await contexte.close();
  }
  afficher(
    `Import CSV de ${N} lignes avec journal, table vide (médiane de ${ESSAIS})`,
    mediane(debits),
    'lignes/s',
    '≥ 1000',
  );
  afficher(`Import CSV de ${N} lignes avec journal, table de ${N} fiches (médiane)`, mediane(debitsPleins), 'lignes/s');
  afficher(
    `  (plus longue tâche « longtask » pendant les ${2 * ESSAIS} imports, 0 = aucune ≥ 50 ms)`,
    Math.max(...taches),
    'ms',
    '≤ 100 ms',
  );
  // On a shared machine one import can be stretched by the system: the median shows the usual case.
  afficher(`  (médiane, par import, de la plus longue tâche « longtask »)`, mediane(taches), 'ms');
  afficher(`  (plus longue attente d'une minuterie de 10 ms pendant l'import)`, Math.max(...ecarts), 'ms');
  afficher(`  (médiane, par import, de cet écart le plus long)`, mediane(ecarts), 'ms');
  afficher(
    `  (plus longue tâche à la fin : liste redessinée, relectures de la liste et des menus)`,
    Math.max(...tachesApres),
    'ms',
  );
} finally {
  await navigateur.close();
  serveur.close();
}
