// A collaborator's phone against the real host with 20 000 sales, on an origin that is
// not a secure context: the time from the owner's "Accepter" to the phone's dashboard,
// a direct sign-in with the fallback digests, and an idle 4-second tick (bytes on the
// wire and main-thread time).
import { lancerChromium } from '../outils/chromium.mjs';
import { demarrerHoteSansFenetre } from '../outils/hote.mjs';
import { afficher, mediane } from './mesures.mjs';
import { creerProprietaire, semerVentes } from './semis.mjs';

const N = 20000;
const NOM = 'boutique.test';
let hote;
try {
  hote = await demarrerHoteSansFenetre();
} catch (e) {
  console.log(`Hôte indisponible (${e.message}) : banc du téléphone ignoré.`);
  process.exit(0);
}
const navigateur = await lancerChromium({ args: [`--host-resolver-rules=MAP ${NOM} 127.0.0.1`] });
try {
  const patron = await (await navigateur.newContext({ viewport: { width: 1200, height: 800 } })).newPage();
  await creerProprietaire(patron, hote.adresse);
  await semerVentes(patron, N);
  await patron
    .getByRole('navigation', { name: 'Navigation principale' })
    .getByRole('button', { name: 'Équipe' })
    .click();
  await patron.getByRole('button', { name: 'Activer le partage Wi-Fi local' }).click();
  await patron.getByText("Partage d'équipe actif", { exact: true }).waitFor({ timeout: 60000 });
  const url = await patron.evaluate(async () => {
    const db = await new Promise((ok) => {
      const r = indexedDB.open('vestra_com_vestra_orvalis');
      r.onsuccess = () => ok(r.result);
    });
    const j = await new Promise((ok) => {
      const q = db.transaction('journal').objectStore('journal').getAll();
      q.onsuccess = () => ok(q.result);
    });
    return j.find((e) => e.action === 'DEMARRAGE_WIFI_LOCAL').cible;
  });
  const base = url.replace('127.0.0.1', NOM);

  const inviter = async (nom, perso) => {
    await patron.getByLabel('Nom du collaborateur *').fill(nom);
    if (perso) {
      const options = patron.getByText('Options facultatives (WhatsApp ou identifiants initiaux personnalisés)');
      if (!(await patron.getByLabel('Identifiant initial').isVisible())) await options.click();
      await patron.getByLabel('Identifiant initial').fill(perso.identifiant);
      await patron.getByLabel('PIN initial (6 chiffres)').fill(perso.pin);
      await patron.getByLabel('Mot de passe initial').fill(perso.motDePasse);
    }
    await patron.getByRole('button', { name: 'Inviter un collaborateur' }).click();
    const message = patron.locator('.e-message > span').filter({ hasText: perso ? /^Collaborateur créé/ : nom });
    await message.waitFor();
    return /(\d{6})/.exec(await message.textContent())[1];
  };

  // Quick mode: from the owner's gesture to the phone's dashboard holding the data.
  const acceptations = [];
  for (let i = 0; i < 3; i++) {
    const code = await inviter(`Vendeur ${i}`);
    const tel = await (await navigateur.newContext({ viewport: { width: 390, height: 844 } })).newPage();
    await tel.goto(`${base}/rejoindre-equipe?invite=${code}&express=1`);
    await tel.getByRole('button', { name: 'Rejoindre mon équipe' }).click();
    const accepter = patron.getByRole('alert').getByRole('button', { name: 'Accepter' });
    await accepter.waitFor({ timeout: 20000 });
    const t0 = Date.now();
    await accepter.click();
    await tel.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: 60000 });
    await tel
      .getByTestId('total')
      .filter({ hasText: String(N) })
      .waitFor({ timeout: 60000 });
    acceptations.push(Date.now() - t0);
    await tel.context().close();
  }

  // Custom mode: a direct sign-in, both digests computed without the platform's crypto.
  await inviter('Caisse', { identifiant: 'caisse', pin: '135790', motDePasse: 'initial-1' });
  const tel = await (await navigateur.newContext({ viewport: { width: 390, height: 844 } })).newPage();
  await tel.goto(`${base}/`);
  await tel.getByRole('tab', { name: 'Connexion directe' }).click();
  await tel.getByLabel('Identifiant collaborateur *').fill('caisse');
  await tel.getByLabel('Code PIN personnel à 6 chiffres *').fill('135790');
  await tel.getByRole('button', { name: "Se connecter à l'équipe" }).click();
  await tel.getByLabel('Nouveau mot de passe personnel (6+ car.) *').waitFor();
  await tel.getByLabel('Mot de passe initial (remis par le patron) *').fill('initial-1');
  await tel.getByLabel('Nouveau mot de passe personnel (6+ car.) *').fill('perso-1');
  await tel.getByLabel('Confirmer le nouveau mot de passe *').fill('perso-1');
  await tel.getByLabel('Nouveau PIN (6 chiffres) *').fill('246813');
  await tel.getByLabel('Confirmer le nouveau PIN *').fill('246813');
  const t0 = Date.now();
  await tel.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
  await tel.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: 120000 });
  const premierAcces = Date.now() - t0;

  // Idle ticks: what crosses the wire and what the phone's thread spends.
  const cdp = await tel.context().newCDPSession(tel);
  await cdp.send('Network.enable');
  await cdp.send('Performance.enable');
  const octets = new Map();
  cdp.on('Network.responseReceived', (e) => {
    if (e.response.url.includes('/api/wifi/snapshot')) octets.set(e.requestId, 0);
  });
  cdp.on('Network.loadingFinished', (e) => {
    if (octets.has(e.requestId)) octets.set(e.requestId, e.encodedDataLength);
  });
  const tache = async () =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  await tel.waitForTimeout(5000);
  octets.clear();
  const TICKS = 5;
  const debut = await tache();
  await tel.waitForTimeout(TICKS * 4000);
  const parTick = ((await tache()) - debut) / TICKS;
  const tailles = [...octets.values()];

  afficher(
    `Accepter → tableau de bord du téléphone, ${N} ventes (médiane de 3)`,
    mediane(acceptations),
    'ms',
    '< 3000 ms',
  );
  afficher('Premier accès : 4 empreintes PBKDF2 sans WebCrypto, jusqu’au tableau de bord', premierAcces, 'ms');
  afficher('Tick à vide : octets reçus par tirage (médiane)', tailles.length ? mediane(tailles) : 0, 'o', '< 1024 o');
  afficher('Tick à vide : temps du fil principal du téléphone', parTick, 'ms', '< 5 ms');
} finally {
  await navigateur.close();
  await hote.arreter();
}
