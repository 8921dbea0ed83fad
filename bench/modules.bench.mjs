// Module screen with 20 000 sales in headless Chromium: time to open the screen and
// time from a keystroke in the search box to the updated list (medians).
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrer } from '../outils/servir.mjs';
import { afficher, mediane } from './mesures.mjs';
import { creerProprietaire, distConstruit, semerVentes } from './semis.mjs';

const N = 20000;
const dist = distConstruit();
const { serveur, url } = await demarrer(dist, 0);
const navigateur = await lancerChromium();

async function mesurer(largeur, hauteur, nom) {
  const contexte = await navigateur.newContext({ viewport: { width: largeur, height: hauteur }, locale: 'fr-FR' });
  const page = await contexte.newPage();
  await creerProprietaire(page, url);

  await semerVentes(page, N);

  // Opening: from the click on the menu entry to the list painted with its count.
  const telephone = largeur < 640;
  const ouvrir = () =>
    page.evaluate(
      ({ n, telephone }) =>
        new Promise((ok) => {
          const attendu = `${n} éléments`;
          const bouton = telephone
            ? [...document.querySelectorAll('nav[aria-label="Navigation mobile"] button')].find((b) =>
                b.textContent.includes('Ventes'),
              )
            : [...document.querySelectorAll('nav[aria-label="Navigation principale"] button')].find((b) =>
                b.textContent.includes('Ventes et facturation'),
              );
          const pret = () =>
            document.querySelector('[data-testid="compte"]')?.textContent === attendu &&
            document.querySelector('tbody tr.m-ligne') !== null;
          const t0 = performance.now();
          const obs = new MutationObserver(() => {
            if (!pret()) return;
            obs.disconnect();
            requestAnimationFrame(() => setTimeout(() => ok(performance.now() - t0), 0));
          });
          obs.observe(document.body, { childList: true, subtree: true, characterData: true });
          bouton.click();
        }),
      { n: N, telephone },
    );
  const accueil = async () => {
    if (telephone) await page.evaluate(() => window.dispatchEvent(new Event('vestra-back')));
    else
      await page
        .getByRole('navigation', { name: 'Navigation principale' })
        .getByRole('button', { name: 'Accueil' })
        .click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
  };
  const ouvertures = [];
  for (let essai = 0; essai < 7; essai++) {
    if (essai > 0) await accueil();
    ouvertures.push(await ouvrir());
  }
  // The records were written behind the page's back: the first opening reads the whole
  // table from the store; later ones start from the copy in memory.
  afficher(`Première ouverture de l'écran Ventes, ${N} ventes écrites hors de la page (${nom})`, ouvertures[0], 'ms');
  afficher(`Ouverture de l'écran Ventes, ${N} ventes (${nom})`, mediane(ouvertures.slice(1)), 'ms', '< 500 ms');
  // As the owner meets it: the application starts on a store that already holds the
  // records (the dashboard's recount reads the tables), then the module is opened.
  const apresDemarrage = [];
  for (let essai = 0; essai < 3; essai++) {
    await page.reload();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: 60000 });
    apresDemarrage.push(await ouvrir());
  }
  afficher(
    `Première ouverture de l'écran Ventes après démarrage, ${N} ventes (${nom})`,
    mediane(apresDemarrage),
    'ms',
    '< 500 ms',
  );

  // Keystrokes on a settled screen (the background check of the table is over).
  await page.waitForSelector('section[data-lecture="finie"]', { timeout: 180000 });
  await page.waitForTimeout(300);
  // Each character typed in the search box until the list shows the new result.
  const frappes = await page.evaluate(() => {
    const saisie = document.querySelector('input[type="search"]');
    const reglage = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const compte = () => document.querySelector('[data-testid="compte"]')?.textContent;
    const taper = (texte) =>
      new Promise((ok) => {
        const avant = compte();
        const t0 = performance.now();
        let fini = false;
        const finir = () => {
          if (fini) return;
          fini = true;
          obs.disconnect();
          requestAnimationFrame(() => setTimeout(() => ok(performance.now() - t0), 0));
        };
        const obs = new MutationObserver(() => {
          if (compte() !== avant) finir();
        });
        obs.observe(document.body, { childList: true, subtree: true, characterData: true });
        reglage.call(saisie, texte);
        saisie.dispatchEvent(new Event('input', { bubbles: true }));
        // A keystroke that leaves the count unchanged still re-renders: give it one frame.
        setTimeout(() => {
          if (compte() === avant) finir();
        }, 0);
      });
    return (async () => {
      const temps = [];
      for (const requete of ['etablissements 12', 'ciment', 'okemba', 'vte-2026-1']) {
        for (let i = 1; i <= requete.length; i++) temps.push(await taper(requete.slice(0, i)));
        for (let i = requete.length - 1; i >= 0; i--) temps.push(await taper(requete.slice(0, i)));
      }
      return temps;
    })();
  });
  afficher(`Frappe dans la recherche → liste à jour, ${N} ventes (${nom})`, mediane(frappes), 'ms', '< 50 ms');
  afficher(`  (plus lente des ${frappes.length} frappes)`, Math.max(...frappes), 'ms');
  await contexte.close();
}

try {
  await mesurer(1200, 800, 'bureau');
  await mesurer(390, 844, 'téléphone');
} finally {
  await navigateur.close();
  serveur.close();
}
