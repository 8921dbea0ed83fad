// PDF of long sales lists in headless Chromium: time to the finished file, and the
// longest main-thread block (Long Tasks) while the worker lays the pages out.
import { lancerChromium } from '../outils/chromium.mjs';
import { servirPageDocuments } from '../e2e/fixtures/documents-page.mjs';
import { afficher, mediane } from './mesures.mjs';

const serveur = await servirPageDocuments();
const navigateur = await lancerChromium();
try {
  const page = await navigateur.newPage();
  await page.goto(serveur.url);
  await page.waitForFunction(() => document.title === 'pret');
  // Long tasks are collected for the whole page life; each run reads those that started during it.
  await page.evaluate(() => {
    window.__taches = [];
    new PerformanceObserver((l) => {
      for (const e of l.getEntries()) window.__taches.push(e);
    }).observe({ type: 'longtask', buffered: true });
  });

  // The viewer builds the A4 model when it opens; the PDF is then rendered from that model.
  const preparer = (n, orientation) =>
    page.evaluate(
      ({ n, orientation }) => {
        const v = window.vestra;
        const m = v.moduleParId('module1');
        const clients = [
          'Mabiala / Établissements Mabiala Commerce',
          'Okemba / Boutique Okemba & Fils',
          'Ngoma / Dépôt Ngoma Services',
        ];
        const fiches = Array.from({ length: n }, (_, i) =>
          v.evaluerCalcules(m, {
            id: `b${i}`,
            numero: `VTE-2026-${String(i + 1).padStart(5, '0')}`,
            date_vente: '12/12/2026',
            client_nom: clients[i % 3],
            designation: 'Lot standard A',
            quantite: 1 + (i % 20),
            prix_unitaire: 12500,
            montant_verse: 10000,
            statut: 'Actif',
          }),
        );
        const debut = performance.now();
        window.__doc = v.construireDocument(
          fiches,
          v.titreListe(m),
          orientation,
          'liste',
          m,
          'FCFA',
          v.STRUCTURE_DEFAUT,
        );
        return performance.now() - debut;
      },
      { n, orientation },
    );

  const mesurer = async (n, orientation) => {
    const construction = await preparer(n, orientation);
    const r = await page.evaluate(async () => {
      const v = window.vestra;
      // Start from a fresh task, as a click on "Enregistrer PDF" does.
      await new Promise((ok) => setTimeout(ok, 50));
      const debut = performance.now();
      const b64 = await v.genererPdf(window.__doc);
      const fin = performance.now();
      await new Promise((ok) => setTimeout(ok, 100));
      const pendant = window.__taches.filter((t) => t.startTime + t.duration >= debut && t.startTime <= fin);
      return {
        pdf: fin - debut,
        octets: (b64.length * 3) / 4,
        longueTache: pendant.reduce((max, t) => Math.max(max, t.duration), 0),
      };
    });
    return { ...r, construction };
  };

  const premier = await mesurer(40, 'portrait');
  afficher('PDF liste 40 ventes, premier (chargement du moteur et des polices)', premier.pdf, 'ms');

  for (const [n, essais] of [
    [1000, 5],
    [5000, 3],
  ]) {
    const resultats = [];
    for (let i = 0; i < essais; i++) resultats.push(await mesurer(n, 'portrait'));
    afficher(
      `PDF liste ${n} ventes portrait (médiane de ${essais})`,
      mediane(resultats.map((r) => r.pdf)),
      'ms',
      n === 1000 ? '< 3000 ms' : undefined,
    );
    afficher(
      `  construction du modèle A4 à l'ouverture de l'aperçu`,
      mediane(resultats.map((r) => r.construction)),
      'ms',
    );
    afficher(`  taille du fichier`, mediane(resultats.map((r) => r.octets)) / 1024, 'Kio');
    // The worst block of all runs: the aim is about any freeze, not a typical one.
    afficher(
      `  plus longue tâche du fil principal pendant le rendu (pire des essais)`,
      Math.max(...resultats.map((r) => r.longueTache)),
      'ms',
      '≤ 100 ms',
    );
  }
} finally {
  await navigateur.close();
  await serveur.fermer();
}
