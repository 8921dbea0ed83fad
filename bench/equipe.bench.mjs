// Team work on the principal with 20 000 sales, through the real host without a window:
// the snapshot's size, the page's main-thread time for an idle pull cycle, and for a
// cycle that pushes a fresh snapshot after a change of this page.
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrerHoteSansFenetre } from '../outils/hote.mjs';
import { afficher, mediane } from './mesures.mjs';
import { creerProprietaire, semerVentes } from './semis.mjs';

const N = 20000;

/** Changes the note of sale bench-{i} in the store, as an edit on this page would. */
function modifierVente(page, i) {
  return page.evaluate(
    (i) =>
      new Promise((ok, ko) => {
        const r = indexedDB.open('vestra_com_vestra_orvalis');
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const tx = r.result.transaction('ventes_factures', 'readwrite');
          const magasin = tx.objectStore('ventes_factures');
          const lu = magasin.get(`bench-${i}`);
          lu.onsuccess = () =>
            magasin.put({ ...lu.result, observations: `Modifiée ${i}`, modifie_le: new Date().toISOString() });
          tx.oncomplete = () => {
            r.result.close();
            ok();
          };
          tx.onerror = () => ko(tx.error);
        };
      }),
    i,
  );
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

  const avecPoussee = [];
  for (let i = 0; i < 3; i++) {
    const avant = snapshots.length;
    // A snapshot is pushed only when its text changed: change one sale first.
    await modifierVente(page, i);
    const debut = await tempsTaches();
    await page.evaluate(() => window.dispatchEvent(new Event('vestra-donnees-modifiees')));
    const limite = Date.now() + 30000;
    while (snapshots.length === avant) {
      if (Date.now() > limite) throw new Error('aucun snapshot poussé après le changement');
      await page.waitForTimeout(100);
    }
    await page.waitForTimeout(500);
    avecPoussee.push((await tempsTaches()) - debut);
  }
  afficher(`Taille du snapshot envoyé à l'hôte (${N} ventes)`, snapshots.at(-1) / 1024 / 1024, 'Mio');
  afficher('Cycle sans rien à appliquer : temps du fil principal', repos, 'ms', '< 50 ms');
  afficher('Cycle après un changement (snapshot reconstruit et poussé)', mediane(avecPoussee), 'ms');
} finally {
  await navigateur.close();
  await hote.arreter();
}
