// The owner's side of team work through the real host without a window: a phone's
// change shows in the owner's open list without any navigation, and a batch pulled by
// a page that closed before storing it is applied once when the page comes back.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  creerProprietaire,
  demarrerHoteSansFenetre,
  lancerChromium,
  lireMagasin,
  ouvrirPage,
  type Browser,
  type HoteSansFenetre,
  type Page,
} from './outils';

let navigateur: Browser;
let hote: HoteSansFenetre;

beforeAll(async () => {
  hote = await demarrerHoteSansFenetre();
  navigateur = await lancerChromium();
});

afterAll(async () => {
  await navigateur?.close();
  await hote?.arreter();
});

/** A JSON call of the phone, from its own page on the LAN server's origin. */
function appel(telephone: Page, chemin: string, jeton: string | undefined, corps?: unknown) {
  return telephone.evaluate(
    async ({ chemin, jeton, corps }) => {
      const r = await fetch(chemin, {
        method: corps === undefined ? 'GET' : 'POST',
        headers: { 'Content-Type': 'application/json', ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}) },
        body: corps === undefined ? undefined : JSON.stringify(corps),
      });
      return { statut: r.status, corps: await r.json() };
    },
    { chemin, jeton, corps },
  );
}

/** The owner shares, invites and accepts a phone: answers the phone's page and token. */
async function equipeAvecTelephone(page: Page): Promise<{ tel: Page; jeton: string }> {
  await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Équipe' }).click();
  const message = page.locator('.e-message > span');
  await page.getByRole('button', { name: 'Activer le partage Wi-Fi local' }).click();
  await page.getByText("Partage d'équipe actif", { exact: true }).waitFor();
  const journal = await lireMagasin<{ action: string; cible: string }>(page, 'journal');
  const urlBase = journal.find((e) => e.action === 'DEMARRAGE_WIFI_LOCAL')!.cible;
  await page.getByLabel('Nom du collaborateur *').fill('Awa Diallo');
  await page.getByRole('radio', { name: /^Gestionnaire / }).check();
  await page.getByRole('button', { name: 'Inviter un collaborateur' }).click();
  await expect.poll(() => message.textContent()).toMatch(/^Invitation prête pour Awa Diallo/);
  const code = (await page.getByTestId('code-invitation').textContent())!;
  const tel = (await ouvrirPage(navigateur, 'telephone')).page;
  await tel.goto(`${urlBase}/rejoindre-equipe?invite=${code}&express=1`);
  // Shown means known to the server: the quick phone presents the code at once.
  const rejoindre = await appel(tel, '/api/wifi/rejoindre', undefined, { code, device_label: 'Téléphone Awa' });
  expect(rejoindre.statut).toBe(200);
  const banniere = page.getByRole('alert').filter({ hasText: "demande à rejoindre l'équipe" });
  await banniere.getByRole('button', { name: 'Accepter' }).click({ timeout: 10000 });
  await banniere.waitFor({ state: 'detached' });
  // The request's secret was handed to this device alone; the token is given against it.
  const { demande_id, secret_demande } = rejoindre.corps as { demande_id: string; secret_demande: string };
  const statut = await appel(
    tel,
    `/api/wifi/statut-demande?demande_id=${demande_id}&secret_demande=${secret_demande}`,
    undefined,
  );
  return { tel, jeton: statut.corps.token as string };
}

const ouvrirVentes = (page: Page) =>
  page
    .getByRole('navigation', { name: 'Navigation principale' })
    .getByRole('button', { name: 'Ventes et facturation' })
    .click();

describe("the owner's side of team work", () => {
  it("a phone's change shows in the owner's open list; a batch the closed page never stored comes back once", async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'bureau');
    await creerProprietaire(page, hote.adresse, { exemples: true });
    const { tel, jeton } = await equipeAvecTelephone(page);

    await ouvrirVentes(page);
    await page.locator('tbody tr.m-ligne').first().waitFor();
    const vente = { id: 'v-tel-1', numero: 'VTE-TEL-1', client_nom: 'Client du téléphone', quantite: 2 };
    const envoi = { type: 'upsert', table: 'ventes_factures', op_uuid: 'op-tel-1', record: vente };
    expect((await appel(tel, '/api/wifi/mutate', jeton, envoi)).statut).toBe(200);
    // No navigation: the open list shows it within a cycle.
    await page.getByText('Client du téléphone').first().waitFor({ timeout: 5000 });

    // The page dies right after the host handed a batch over, before storing it.
    let rendu: () => void = () => {};
    const passe = new Promise<void>((ok) => (rendu = ok));
    await page.route('**/__pont__', async (route) => {
      const corps = route.request().postDataJSON() as { commande?: string };
      if (corps.commande !== 'tirer_mutations_wifi') return route.continue();
      const reponse = await route.fetch();
      const texte = await reponse.text();
      if (!texte.includes('op-tel-2')) return route.fulfill({ response: reponse, body: texte });
      rendu();
      await page.close();
    });
    const seconde = { id: 'v-tel-2', numero: 'VTE-TEL-2', client_nom: 'Vente perdue ?', quantite: 1 };
    const envoi2 = { type: 'upsert', table: 'ventes_factures', op_uuid: 'op-tel-2', record: seconde };
    expect((await appel(tel, '/api/wifi/mutate', jeton, envoi2)).statut).toBe(200);
    await passe;

    // Reopened and unlocked: the batch comes again and is applied once.
    const reprise = await contexte.newPage();
    await reprise.goto(hote.adresse);
    await reprise.getByLabel('Code PIN (6 chiffres) *').fill('246810');
    await reprise.getByLabel('Code PIN (6 chiffres) *').press('Enter');
    await ouvrirVentes(reprise);
    await reprise.getByText('Vente perdue ?').first().waitFor({ timeout: 8000 });
    // Another cycle or two: still once.
    await expect
      .poll(async () => (await lireMagasin<{ action: string; cible: string }>(reprise, 'journal')).length, {
        timeout: 5000,
      })
      .toBeGreaterThan(0);
    const journal = await lireMagasin<{ action: string; cible: string; utilisateur: string }>(reprise, 'journal');
    expect(journal.filter((e) => e.cible === 'ventes_factures:v-tel-2').map((e) => e.action)).toEqual(['CREATION']);
    const ventes = await lireMagasin<{ id: string; version_enregistrement: number }>(reprise, 'ventes_factures');
    expect(ventes.filter((f) => f.id === 'v-tel-2')).toEqual([expect.objectContaining({ version_enregistrement: 1 })]);
    expect(erreurs.filter((e) => !/Target page, context or browser has been closed/.test(e))).toEqual([]);
    await contexte.close();
  });
});
