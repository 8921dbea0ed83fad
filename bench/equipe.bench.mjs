// Team work on the principal with 20 000 sales, through the real host without a window:
// the snapshot's size, the page's main-thread time for an idle pull cycle, and, with the
// sales list open, the time from a phone's 200 to the owner's list showing the change and
// the main-thread time of the cycle that applies it and refreshes that list.
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrerHoteSansFenetre } from '../outils/hote.mjs';
import { afficher, mediane } from './mesures.mjs';
import { creerProprietaire, semerVentes } from './semis.mjs';

const N = 20000;

/** A JSON call of the phone, from its own page on the LAN server's origin. */
function appel(tel, chemin, jeton, corps) {
  return tel.evaluate(
    async ({ chemin, jeton, corps }) => {
      const r = await fetch(chemin, {
        method: corps === undefined ? 'GET' : 'POST',
        headers: { 'Content-Type': 'application/json', ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}) },
        body: corps === undefined ? undefined : JSON.stringify(corps),
      });
      return { statut: r.status, corps: await r.json(), fin: Date.now() };
    },
    { chemin, jeton, corps },
  );
}

/** Invites a collaborator and accepts the phone: answers the phone's page and token. */
async function telephoneAccepte(navigateur, page) {
  const message = page.locator('.e-message > span');
  const journal = await page.evaluate(
    () =>
      new Promise((ok) => {
        const r = indexedDB.open('vestra_com_vestra_orvalis');
        r.onsuccess = () => {
          const q = r.result.transaction('journal').objectStore('journal').getAll();
          q.onsuccess = () => {
            r.result.close();
            ok(q.result);
          };
        };
      }),
  );
  const urlBase = journal.find((e) => e.action === 'DEMARRAGE_WIFI_LOCAL').cible;
  await page.getByLabel('Nom du collaborateur *').fill('Awa Diallo');
  await page.getByLabel("Rôle dans l'équipe *").selectOption('gestionnaire');
  await page.getByRole('button', { name: 'Inviter un collaborateur' }).click();
  await message.filter({ hasText: /^Invitation prête pour Awa Diallo/ }).waitFor({ timeout: 60000 });
  const code = await page.getByTestId('code-invitation').textContent();
  const tel = await (await navigateur.newContext({ viewport: { width: 390, height: 844 } })).newPage();
  await tel.goto(`${urlBase}/rejoindre-equipe?invite=${code}&express=1`);
  const rejoindre = await appel(tel, '/api/wifi/rejoindre', undefined, { code, device_label: 'Banc' });
  const banniere = page.getByRole('alert').filter({ hasText: "demande à rejoindre l'équipe" });
  await banniere.getByRole('button', { name: 'Accepter' }).click({ timeout: 30000 });
  await banniere.waitFor({ state: 'detached', timeout: 30000 });
  const statut = await appel(tel, `/api/wifi/statut-demande?demande_id=${rejoindre.corps.demande_id}`);
  return { tel, jeton: statut.corps.token };
}

let hote;
try {
  hote = await demarrerHoteSansFenetre();
} catch (e) {
  console.log(`Hôte indisponible (${e.message}) : banc d'équipe ignoré.`);
  process.exit(0);
}
const navigateur = await lancerChromium();
try {
  const page = await (await navigateur.newContext({ viewport: { width: 1200, height: 800 } })).newPage();
  const snapshots = [];
  page.on('request', (r) => {
    if (!r.url().endsWith('/__pont__')) return;
    const corps = r.postData() ?? '';
    if (corps.includes('"maj_snapshot_wifi"') || corps.includes('"demarrer_serveur_wifi"'))
      snapshots.push(corps.length);
  });
  await creerProprietaire(page, hote.adresse);
  await semerVentes(page, N);
  await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Équipe' }).click();
  await page.getByRole('button', { name: 'Activer le partage Wi-Fi local' }).click();
  await page.getByText("Partage d'équipe actif", { exact: true }).waitFor({ timeout: 60000 });

  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const tempsTaches = async () =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  // Let the first cycles settle (the first one after the start pushes nothing new).
  await page.waitForTimeout(5000);

  const CYCLES = 10;
  const t0 = await tempsTaches();
  await page.waitForTimeout(CYCLES * 2000);
  const repos = ((await tempsTaches()) - t0) / CYCLES;

  const { tel, jeton } = await telephoneAccepte(navigateur, page);
  await page
    .getByRole('navigation', { name: 'Navigation principale' })
    .getByRole('button', { name: 'Ventes et facturation' })
    .click();
  await page.waitForSelector('tbody tr.m-ligne', { timeout: 60000 });
  await page.waitForTimeout(3000);
  // Long tasks of the page, to tell the longest one of a cycle.
  await page.evaluate(() => {
    window.__taches = [];
    new PerformanceObserver((l) => {
      for (const e of l.getEntries()) window.__taches.push(e.duration);
    }).observe({ type: 'longtask', buffered: false });
  });

  const delais = [];
  const tempsCycle = [];
  const plusLongues = [];
  for (let i = 0; i < 5; i++) {
    const client = `Client du banc ${i}`;
    // The owner's page notes when its open list counts the phone's sale (the row itself
    // may sit outside the drawn part of a 20 000-row list).
    const vu = page.evaluate(
      () =>
        new Promise((ok, ko) => {
          const compte = () => Number(document.querySelector('[data-testid="compte"]')?.textContent.replace(/\D/g, ''));
          const attendu = compte() + 1;
          const obs = new MutationObserver(() => {
            if (compte() !== attendu) return;
            obs.disconnect();
            ok(Date.now());
          });
          obs.observe(document.body, { childList: true, subtree: true, characterData: true });
          setTimeout(() => ko(new Error('la liste ouverte ne montre pas le changement')), 30000);
        }),
    );
    await page.evaluate(() => (window.__taches = []));
    const debut = await tempsTaches();
    const vente = {
      id: `banc-tel-${i}`,
      numero: `VTE-BANC-${i}`,
      client_nom: client,
      quantite: 1,
      prix_unitaire: 1000,
    };
    const r = await appel(tel, '/api/wifi/mutate', jeton, {
      type: 'upsert',
      table: 'ventes_factures',
      op_uuid: `op-banc-${i}-${Date.now()}`,
      record: vente,
    });
    if (r.statut !== 200) throw new Error(`changement du téléphone refusé (${r.statut})`);
    delais.push((await vu) - r.fin);
    // The rest of the cycle (snapshot pushed) ends shortly after.
    await page.waitForTimeout(1500);
    tempsCycle.push((await tempsTaches()) - debut);
    plusLongues.push(Math.max(0, ...(await page.evaluate(() => window.__taches))));
  }
  afficher(`Taille du snapshot envoyé à l'hôte (${N} ventes)`, snapshots.at(-1) / 1024 / 1024, 'Mio');
  afficher('Cycle sans rien à appliquer : temps du fil principal', repos, 'ms', '< 50 ms');
  afficher('Du 200 du téléphone à la liste ouverte du propriétaire', mediane(delais), 'ms', '< 2500 ms');
  afficher('Cycle qui applique et rafraîchit la liste ouverte (fil principal)', mediane(tempsCycle), 'ms', '< 50 ms');
  afficher('  sa plus longue tâche', mediane(plusLongues), 'ms', '< 50 ms');
} finally {
  await navigateur.close();
  await hote.arreter();
}
