// A collaborator's phone against the real host: the principal's page in one browser
// profile, the phone in another that loads the page from the LAN team server under a
// name that is not a secure context (no crypto.subtle, as on the shop's Wi-Fi).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  capture,
  creerProprietaire,
  demarrerHoteSansFenetre,
  lancerChromium,
  ouvrirPage,
  type Browser,
  type HoteSansFenetre,
  type Page,
  lireMagasin,
} from './outils';

let navigateur: Browser;
let hote: HoteSansFenetre;
let patron: Page;
let base: string;

// The phone reaches the LAN server on the loopback under a shop-like name, so its page
// is served over plain http from an origin that is not potentially trustworthy.
const NOM_BOUTIQUE = 'boutique.test';

beforeAll(async () => {
  hote = await demarrerHoteSansFenetre();
  navigateur = await lancerChromium({ args: [`--host-resolver-rules=MAP ${NOM_BOUTIQUE} 127.0.0.1`] });
  ({ page: patron } = await ouvrirPage(navigateur, 'bureau'));
  await creerProprietaire(patron, hote.adresse, { exemples: true });
  await patron
    .getByRole('navigation', { name: 'Navigation principale' })
    .getByRole('button', { name: 'Équipe' })
    .click();
  await patron.getByRole('button', { name: 'Activer le partage Wi-Fi local' }).click();
  await patron.getByText("Partage d'équipe actif", { exact: true }).waitFor();
  const url = await lireJournalCible(patron, 'DEMARRAGE_WIFI_LOCAL');
  base = url.replace('127.0.0.1', NOM_BOUTIQUE);
}, 120000);

afterAll(async () => {
  await navigateur?.close();
  await hote?.arreter();
});

async function lireJournalCible(page: Page, action: string): Promise<string> {
  const journal = await lireMagasin<{ action: string; cible: string; horodatage: string }>(page, 'journal');
  return (
    journal
      .sort((a, b) => a.horodatage.localeCompare(b.horodatage))
      .filter((e) => e.action === action)
      .at(-1)?.cible ?? ''
  );
}

function ventesDuPatron() {
  return lireMagasin<{ id: string; client_nom?: string; version_enregistrement?: number }>(patron, 'ventes_factures');
}

async function inviter(nom: string, options: { identifiant?: string; motDePasse?: string; pin?: string } = {}) {
  await patron.getByLabel('Nom du collaborateur *').fill(nom);
  await patron.getByRole('radio', { name: /^Gestionnaire / }).check();
  if (options.identifiant) {
    await patron.getByText('Options facultatives (WhatsApp ou identifiants initiaux personnalisés)').click();
    await patron.getByLabel('Identifiant initial').fill(options.identifiant);
    await patron.getByLabel('PIN initial (6 chiffres)').fill(options.pin!);
    await patron.getByLabel('Mot de passe initial').fill(options.motDePasse!);
  }
  await patron.getByRole('button', { name: 'Inviter un collaborateur' }).click();
  // The code of this invitation, from its own message (an older one may still be shown).
  const message = patron
    .locator('.e-message > span')
    .filter({ hasText: options.identifiant ? /^Collaborateur créé/ : `Invitation prête pour ${nom}` });
  await message.waitFor();
  return /(\d{6})/.exec((await message.textContent())!)![1];
}

async function nouvelleVente(tel: Page, client: string) {
  await tel.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
  await tel.locator('#client_nom').fill(client);
  await tel.locator('#quantite').fill('2');
  await tel.getByRole('button', { name: 'Enregistrer', exact: true }).click();
  await tel.getByRole('heading', { name: 'Ventes et facturation', level: 2 }).waitFor();
}

describe('a collaborator phone in quick mode', () => {
  it('joins with the code, works on the data, queues offline, resolves a conflict, survives a reload and is cut off', async () => {
    const code = await inviter('Awa Diallo');
    const tel = await ouvrirPage(navigateur, 'telephone');
    const page = tel.page;
    await page.goto(`${base}/rejoindre-equipe?invite=${code}&express=1`);
    expect(await page.evaluate(() => [isSecureContext, typeof crypto.subtle])).toEqual([false, 'undefined']);
    await page.getByRole('heading', { name: 'Rejoindre mon équipe' }).waitFor();
    expect(await page.getByLabel('Code à 6 chiffres (valable 15 minutes) *').inputValue()).toBe(code);
    await page.getByRole('button', { name: 'Rejoindre mon équipe' }).click();
    await page.getByRole('heading', { name: "En attente d'accord du patron" }).waitFor();
    await capture(page, 'telephone-attente');

    const banniere = patron.getByRole('alert').filter({ hasText: "demande à rejoindre l'équipe" });
    await banniere.getByRole('button', { name: 'Accepter' }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: 15000 });
    await page.getByText(/^Connecté · Awa Diallo \(Gestionnaire\)/).waitFor();
    await page.getByText('Wi-Fi synchronisé').waitFor();
    await capture(page, 'telephone-tableau-de-bord');
    // A team device offers neither updates nor the principal's own screens.
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    const plus = page.getByRole('navigation', { name: 'Menu Plus' });
    await plus.getByRole('button', { name: 'Aide' }).waitFor();
    for (const nom of [/Mises à jour/, /Paramètres/, /Équipe/, /Audit/]) {
      expect(await plus.getByRole('button', { name: nom }).count()).toBe(0);
    }
    await plus.getByRole('button', { name: 'À propos' }).click();
    await page.getByRole('heading', { name: 'À propos' }).first().waitFor();
    expect(await page.getByRole('button', { name: /Mises à jour/ }).count()).toBe(0);

    // A sale made on the phone reaches the principal within two cycles.
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page
      .getByRole('navigation', { name: 'Menu principal' })
      .getByRole('button', { name: 'Ventes et facturation' })
      .click();
    await page.getByRole('heading', { name: 'Ventes et facturation', level: 2 }).waitFor();
    await nouvelleVente(page, 'Client du téléphone');
    await expect
      .poll(async () => (await ventesDuPatron()).some((v) => v.client_nom === 'Client du téléphone'), { timeout: 8000 })
      .toBe(true);

    // Offline: three changes shown at once and counted, then sent in order.
    await tel.contexte.route('**/api/wifi/**', (r) => r.abort());
    for (const n of ['Hors ligne 1', 'Hors ligne 2', 'Hors ligne 3']) await nouvelleVente(page, n);
    await page.getByText('· 3 opération(s) en attente').waitFor();
    // Three samples, the sale sent before, and the three made offline.
    await page.getByText('7 éléments', { exact: true }).waitFor();
    await capture(page, 'telephone-hors-ligne');
    await tel.contexte.unroute('**/api/wifi/**');
    await page.getByText(/opération\(s\) en attente/).waitFor({ state: 'detached', timeout: 15000 });
    await expect
      .poll(async () => (await ventesDuPatron()).filter((v) => v.client_nom?.startsWith('Hors ligne')).length, {
        timeout: 8000,
      })
      .toBe(3);
    const journal = await patron.evaluate(async () => {
      const db: IDBDatabase = await new Promise((ok) => {
        const r = indexedDB.open('vestra_com_vestra_orvalis');
        r.onsuccess = () => ok(r.result);
      });
      const j = await new Promise<{ horodatage: string; utilisateur: string; cible: string }[]>((ok) => {
        const q = db.transaction('journal').objectStore('journal').getAll();
        q.onsuccess = () => ok(q.result);
      });
      db.close();
      return j.sort((a, b) => a.horodatage.localeCompare(b.horodatage)).map((e) => e.cible);
    });
    const ventes = await ventesDuPatron();
    const ordre = ['Hors ligne 1', 'Hors ligne 2', 'Hors ligne 3'].map((n) =>
      journal.indexOf(`ventes_factures:${ventes.find((v) => v.client_nom === n)!.id}`),
    );
    expect(ordre).toEqual([...ordre].sort((a, b) => a - b));

    // Behind a change already waiting, a change the principal refuses (its check: a text
    // too long) is told with the principal's sentence, never saved, and leaves the queue.
    await tel.contexte.route('**/api/wifi/**', (r) => r.abort());
    await nouvelleVente(page, 'Attente avant refus');
    await page.getByText('· 1 opération(s) en attente').waitFor();
    let lacher!: () => void;
    const barriere = new Promise<void>((ok) => (lacher = ok));
    // The replay's send of the waiting change is held until the new one has joined the queue.
    await tel.contexte.route('**/api/wifi/mutate', async (r) => {
      if (r.request().postData()?.includes('Attente avant refus')) await barriere;
      await r.continue();
    });
    await tel.contexte.unroute('**/api/wifi/**');
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    await page.locator('#client_nom').fill('Refusée par le patron');
    await page.locator('#quantite').fill('1');
    await page.locator('#observations').fill('x'.repeat(10001));
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('· 2 opération(s) en attente').waitFor();
    lacher();
    await page
      .getByText('Texte trop long pour le champ « observations » (10001 caractères, 10000 au plus).')
      .waitFor({ timeout: 15000 });
    await capture(page, 'telephone-refus');
    // The form stays open as typed; given up, the list shows what the principal holds.
    expect(await page.getByRole('button', { name: 'Enregistrer', exact: true }).isVisible()).toBe(true);
    await page.getByRole('button', { name: 'Annuler' }).click();
    const quitter = page.getByRole('button', { name: 'Abandonner' });
    if (await quitter.isVisible()) await quitter.click();
    await page.getByRole('heading', { name: 'Ventes et facturation', level: 2 }).waitFor();
    await page.getByText(/opération\(s\) en attente/).waitFor({ state: 'detached', timeout: 15000 });
    await tel.contexte.unroute('**/api/wifi/mutate');
    await expect
      .poll(async () => (await ventesDuPatron()).some((v) => v.client_nom === 'Attente avant refus'), { timeout: 8000 })
      .toBe(true);
    expect((await ventesDuPatron()).some((v) => v.client_nom === 'Refusée par le patron')).toBe(false);
    expect(await page.getByText('Refusée par le patron').count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('vestra-wifi-offline-queue'))).toBe('[]');

    // A change the principal cannot keep (503) stays in the queue and the phone says so.
    const nonGardee =
      "Le poste patron n'a pas pu enregistrer cette modification : elle reste sur cet appareil et repartira dans un instant.";
    await tel.contexte.route('**/api/wifi/mutate', (r) =>
      r.fulfill({
        status: 503,
        contentType: 'application/json; charset=utf-8',
        body: JSON.stringify({ erreur: nonGardee, ok: false }),
      }),
    );
    await nouvelleVente(page, 'Gardée sur le téléphone');
    await page.getByText(nonGardee).waitFor();
    await page.getByText('· 1 opération(s) en attente').waitFor();
    await tel.contexte.unroute('**/api/wifi/mutate');
    await page.getByText(/opération\(s\) en attente/).waitFor({ state: 'detached', timeout: 15000 });
    await expect
      .poll(async () => (await ventesDuPatron()).some((v) => v.client_nom === 'Gardée sur le téléphone'), {
        timeout: 8000,
      })
      .toBe(true);

    // The principal edits a record; the phone edits its older copy: a Wi-Fi conflict.
    const conflit = async (choix: 'Garder ma version locale' | 'Prendre la version distante', client: string) => {
      await patron.evaluate(async () => {
        const db: IDBDatabase = await new Promise((ok) => {
          const r = indexedDB.open('vestra_com_vestra_orvalis');
          r.onsuccess = () => ok(r.result);
        });
        await new Promise<void>((ok) => {
          const tx = db.transaction('ventes_factures', 'readwrite');
          const magasin = tx.objectStore('ventes_factures');
          const q = magasin.get('ex-module1-2');
          q.onsuccess = () => {
            const f = q.result;
            magasin.put({
              ...f,
              client_nom: 'Modifié au comptoir',
              version_enregistrement: f.version_enregistrement + 5,
            });
          };
          tx.oncomplete = () => ok();
        });
        db.close();
      });
      // The write above went around the page's store; a write through it (a new code for
      // the collaborator) is what makes the page push its data to the server again.
      const poussee = patron.waitForRequest(
        (r) => r.url().endsWith('/__pont__') && (r.postData() ?? '').includes('"maj_snapshot_wifi"'),
      );
      await patron
        .getByRole('region', { name: /^Comptes de l'équipe/ })
        .getByRole('row')
        .filter({ hasText: 'awa_diallo' })
        .getByRole('button', { name: 'Nouveau code' })
        .click();
      await poussee;
      await page.getByRole('button', { name: 'Actions pour Kit professionnel B' }).click();
      await page.getByRole('button', { name: "Modifier l'enregistrement" }).click();
      await page.locator('#client_nom').fill(client);
      await page.getByRole('button', { name: 'Mettre à jour' }).click();
      const d = page.getByRole('dialog', { name: /^Conflit de synchronisation/ });
      await d.getByText('Conflit Wi-Fi (HTTP 409)').waitFor({ timeout: 10000 });
      await capture(page, 'telephone-conflit');
      if (choix === 'Garder ma version locale') {
        // The kept version cannot leave: the dialog stays, says so, and the choice can be made again.
        await tel.contexte.route('**/api/wifi/mutate', (r) => r.abort());
        await d.getByRole('button', { name: choix }).click();
        await d
          .getByRole('alert')
          .filter({ hasText: "Votre version n'a pas pu être envoyée au poste patron" })
          .waitFor();
        await tel.contexte.unroute('**/api/wifi/mutate');
      }
      await d.getByRole('button', { name: choix }).click();
      await d.waitFor({ state: 'detached' });
    };
    await conflit('Garder ma version locale', 'Gardé sur le téléphone');
    await expect
      .poll(async () => (await ventesDuPatron()).find((v) => v.id === 'ex-module1-2')?.client_nom, { timeout: 8000 })
      .toBe('Gardé sur le téléphone');
    // Taking theirs sends nothing: no change leaves the phone, and once its next pull has
    // answered, the phone shows the principal's version, which the principal still holds.
    const envois: string[] = [];
    const noterEnvoi = (q: { url: () => string; method: () => string }) => {
      if (q.method() === 'POST' && q.url().endsWith('/api/wifi/mutate')) envois.push(q.url());
    };
    page.on('request', noterEnvoi);
    await conflit('Prendre la version distante', 'Abandonné');
    await page.waitForResponse((r) => r.url().endsWith('/api/wifi/snapshot'), { timeout: 10000 });
    page.off('request', noterEnvoi);
    expect(envois).toEqual([]);
    expect(await page.getByText(/opération\(s\) en attente/).count()).toBe(0);
    expect((await ventesDuPatron()).find((v) => v.id === 'ex-module1-2')?.client_nom).toBe('Modifié au comptoir');

    // A reload keeps the session; a new window reconnects silently through the record.
    await page.reload();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: 15000 });
    const autre = await tel.contexte.newPage();
    await autre.goto(`${base}/`);
    await autre.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: 15000 });
    await autre.close();

    // The owner withdraws the account: the next refresh ends the session with the message.
    await patron
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Équipe' })
      .click();
    await patron
      .getByRole('region', { name: /^Comptes de l'équipe/ })
      .getByRole('row')
      .filter({ hasText: 'awa_diallo' })
      .getByRole('button', { name: 'Retirer' })
      .click();
    await page.getByRole('heading', { name: 'Rejoindre mon équipe' }).waitFor({ timeout: 15000 });
    await page
      .getByRole('alert')
      .filter({ hasText: /révoqu/ })
      .waitFor();
    await capture(page, 'telephone-revoque');
    // The revoked session's token is gone from this window's storage.
    expect(await page.evaluate(() => sessionStorage.getItem('vestra-wifi-secondary-token'))).toBeNull();
    // Only what the test caused: requests cut while offline, the refusals, the change not
    // kept and the withdrawn session's 401.
    expect(tel.erreurs.filter((e) => !/net::ERR_FAILED|status of (400|401|409|503)/.test(e))).toEqual([]);
    await tel.contexte.close();
  });
});

describe('a collaborator in custom mode', () => {
  it('joins by pasting the link, then personalises password and PIN at the first sign-in', async () => {
    const code = await inviter('Bintou Keita', { identifiant: 'Caisse1', motDePasse: 'initial-123', pin: '111111' });
    const tel = await ouvrirPage(navigateur, 'telephone');
    const page = tel.page;
    await page.goto(`${base}/`);
    await page.getByRole('heading', { name: 'Rejoindre mon équipe' }).waitFor();
    // The whole link pasted in the code field: read at once and submitted.
    await page.getByLabel('Code à 6 chiffres (valable 15 minutes) *').fill(`${base}/rejoindre-equipe?invite=${code}`);
    await page.getByRole('heading', { name: 'Connexion collaborateur' }).waitFor();
    await page
      .getByText(
        'Invitation validée pour Bintou Keita. Personnalisez maintenant votre mot de passe et votre code secret.',
      )
      .waitFor();
    expect(await page.getByLabel('Identifiant collaborateur *').inputValue()).toBe('caisse1');
    await page.getByLabel('Mot de passe initial (remis par le patron) *').fill('initial-123');
    await page.getByLabel('Code PIN initial à 6 chiffres *').fill('111111');
    await page.getByLabel('Nouveau mot de passe personnel (6+ car.) *').fill('perso-456');
    await page.getByLabel('Confirmer le nouveau mot de passe *').fill('perso-456');
    await page.getByLabel('Nouveau PIN (6 chiffres) *').fill('111111');
    await page.getByLabel('Confirmer le nouveau PIN *').fill('111111');
    await page.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
    await page.getByText('Choisissez un PIN personnel différent du PIN initial.').waitFor();
    await page.getByLabel('Nouveau PIN (6 chiffres) *').fill('246813');
    await page.getByLabel('Confirmer le nouveau PIN *').fill('246813');
    await capture(page, 'telephone-premier-acces', true);
    await page.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: 30000 });
    await page.getByText(/^Connecté · Bintou Keita \(Gestionnaire\)/).waitFor();

    // Logged out, the collaborator signs in again with the personal password and PIN.
    await page.getByRole('button', { name: 'Déconnexion' }).click();
    await page.getByText("Vous avez été déconnecté de l'équipe.").waitFor();
    await page.getByRole('tab', { name: 'Connexion directe' }).click();
    await page.getByLabel('Identifiant collaborateur *').fill('caisse1');
    await page.getByLabel('Mot de passe personnel *').fill('perso-456');
    await page.getByLabel('Code PIN personnel à 6 chiffres *').fill('246813');
    await page.getByRole('button', { name: "Se connecter à l'équipe" }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor({ timeout: 30000 });
    expect(tel.erreurs).toEqual([]);
    await tel.contexte.close();
  });
});
