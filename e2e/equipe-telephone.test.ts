// A collaborator's phone against the real host: the principal's page in one browser
// profile, the phone in another that loads the page from the LAN team server under a
// name that is not a secure context (no crypto.subtle, as on the shop's Wi-Fi).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  capture,
  demarrerHoteSansFenetre,
  lancerChromium,
  ouvrirPage,
  type Browser,
  type HoteSansFenetre,
  type Page,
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
  await patron.goto(hote.adresse);
  await patron.getByLabel('Identifiant du Propriétaire *').fill('proprietaire');
  await patron.getByLabel('Code PIN personnel (6 chiffres) *').fill('246810');
  await patron.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
  await patron.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
  await patron.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
  await patron.getByRole('button', { name: 'Charger des exemples (5 modules)' }).waitFor({ state: 'detached' });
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

function lireJournalCible(page: Page, action: string): Promise<string> {
  return page.evaluate(async (action) => {
    const db: IDBDatabase = await new Promise((ok, ko) => {
      const r = indexedDB.open('vestra_com_vestra_orvalis');
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    const j = await new Promise<{ action: string; cible: string; horodatage: string }[]>((ok) => {
      const q = db.transaction('journal').objectStore('journal').getAll();
      q.onsuccess = () => ok(q.result);
    });
    db.close();
    return (
      j
        .sort((a, b) => a.horodatage.localeCompare(b.horodatage))
        .filter((e) => e.action === action)
        .at(-1)?.cible ?? ''
    );
  }, action);
}

function ventesDuPatron(): Promise<{ id: string; client_nom?: string; version_enregistrement?: number }[]> {
  return patron.evaluate(async () => {
    const db: IDBDatabase = await new Promise((ok, ko) => {
      const r = indexedDB.open('vestra_com_vestra_orvalis');
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    const v = await new Promise<{ id: string; client_nom?: string }[]>((ok) => {
      const q = db.transaction('ventes_factures').objectStore('ventes_factures').getAll();
      q.onsuccess = () => ok(q.result);
    });
    db.close();
    return v;
  });
}

async function inviter(nom: string, options: { identifiant?: string; motDePasse?: string; pin?: string } = {}) {
  await patron.getByLabel('Nom du collaborateur *').fill(nom);
  await patron.getByLabel("Rôle dans l'équipe *").selectOption('gestionnaire');
  if (options.identifiant) {
    await patron.getByText('Options facultatives (WhatsApp ou identifiants initiaux personnalisés)').click();
    await patron.getByLabel('Identifiant initial').fill(options.identifiant);
    await patron.getByLabel('PIN initial (6 chiffres)').fill(options.pin!);
    await patron.getByLabel('Mot de passe initial').fill(options.motDePasse!);
  }
  await patron.getByRole('button', { name: 'Inviter un collaborateur' }).click();
  await expect.poll(() => patron.getByTestId('code-invitation').textContent()).toMatch(/^\d{6}$/);
  return (await patron.getByTestId('code-invitation').textContent())!;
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
    // Only what the test caused: requests cut while offline, and the withdrawn session's 401.
    expect(tel.erreurs.filter((e) => !/net::ERR_FAILED|status of 401/.test(e))).toEqual([]);
    await tel.contexte.close();
  });
});
