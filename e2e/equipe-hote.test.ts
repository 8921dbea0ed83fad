// Team work end to end: the real host without a window is the principal (its page in
// one browser profile) and runs the LAN team server on 127.0.0.1; a second profile
// plays a collaborator's phone against that server with the raw API.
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

beforeAll(async () => {
  hote = await demarrerHoteSansFenetre();
  navigateur = await lancerChromium();
});

afterAll(async () => {
  await navigateur?.close();
  await hote?.arreter();
});

/** Sales and the journal (oldest first), read from the principal's store. */
async function lireBase(page: Page) {
  const ventes = await lireMagasin<{ id: string; numero: string; version_enregistrement: number }>(
    page,
    'ventes_factures',
  );
  const journal = await lireMagasin<{ horodatage: string; utilisateur: string; action: string; cible: string }>(
    page,
    'journal',
  );
  journal.sort((a, b) => a.horodatage.localeCompare(b.horodatage));
  return { ventes, journal };
}

/** A JSON call of the phone, from its own page on the LAN server's origin. */
function appel(telephone: Page, chemin: string, options: { methode?: string; jeton?: string; corps?: unknown } = {}) {
  return telephone.evaluate(
    async ({ chemin, methode, jeton, corps }) => {
      const r = await fetch(chemin, {
        method: methode,
        headers: { 'Content-Type': 'application/json', ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}) },
        body: corps === undefined ? undefined : JSON.stringify(corps),
      });
      return { statut: r.status, corps: await r.json() };
    },
    {
      chemin,
      methode: options.methode ?? (options.corps === undefined ? 'GET' : 'POST'),
      jeton: options.jeton,
      corps: options.corps,
    },
  );
}

describe('team work on the principal', () => {
  it('invites, accepts a phone, applies its changes once under its name, and cuts it off', async () => {
    const { page, contexte, erreurs } = await ouvrirPage(navigateur, 'bureau');
    await creerProprietaire(page, hote.adresse, { exemples: true });
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Équipe' })
      .click();

    const message = page.locator('.e-message > span');
    await page.getByRole('button', { name: 'Activer le partage Wi-Fi local' }).click();
    await expect.poll(() => message.textContent()).toMatch(/^Partage d'équipe Wi-Fi actif\./);
    await page.getByText("Partage d'équipe actif", { exact: true }).waitFor();
    const urlBase = (await lireBase(page)).journal.find((e) => e.action === 'DEMARRAGE_WIFI_LOCAL')!.cible;
    expect(urlBase).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);

    await page.getByLabel('Nom du collaborateur *').fill('Awa Diallo');
    await page.getByRole('radio', { name: /^Gestionnaire / }).check();
    await page.getByRole('button', { name: 'Inviter un collaborateur' }).click();
    await expect.poll(() => message.textContent()).toMatch(/^Invitation prête pour Awa Diallo : code \d{6} /);
    const code = (await page.getByTestId('code-invitation').textContent())!;
    // The host found no network address here (loopback only): phones cannot reach it, and
    // the screen says so instead of showing a QR code of a link that cannot work.
    expect(await page.getByTestId('sans-reseau').isVisible()).toBe(true);
    expect(await page.getByRole('img', { name: `QR Code invitation ${code}` }).count()).toBe(0);
    await capture(page, 'equipe-invitation-bureau', true);

    // The phone opens the invitation link on the LAN server and presents the code.
    const tel = await ouvrirPage(navigateur, 'telephone');
    await tel.page.goto(`${urlBase}/rejoindre-equipe?invite=${code}&express=1`);
    const rejoindre = await appel(tel.page, '/api/wifi/rejoindre', { corps: { code, device_label: 'Téléphone Awa' } });
    expect(rejoindre.statut).toBe(200);
    expect(rejoindre.corps).toMatchObject({ attente_approbation: true, identifiant: 'awa_diallo' });

    const banniere = page.getByRole('alert').filter({ hasText: "demande à rejoindre l'équipe" });
    await banniere.waitFor({ timeout: 10000 });
    expect(await banniere.textContent()).toContain(
      "Awa Diallo (Gestionnaire · Téléphone Awa) demande à rejoindre l'équipe",
    );
    await banniere.getByRole('button', { name: 'Accepter' }).click();
    await expect
      .poll(() => message.textContent())
      .toBe("Awa Diallo est connecté à l'équipe : données et droits synchronisés.");
    await banniere.waitFor({ state: 'detached' });
    const statut = await appel(
      tel.page,
      `/api/wifi/statut-demande?demande_id=${rejoindre.corps.demande_id}&secret_demande=${rejoindre.corps.secret_demande}`,
    );
    expect(statut.corps.statut).toBe('acceptee');
    const jeton = statut.corps.token as string;
    await page.getByRole('heading', { name: 'Collaborateurs connectés (1)' }).waitFor({ timeout: 10000 });

    // The phone's changes reach the principal's store within a cycle, under its name.
    const snapshot = await appel(tel.page, '/api/wifi/snapshot', { jeton });
    expect(snapshot.corps.tables.ventes_factures.map((f: { id: string }) => f.id)).toContain('ex-module1-1');
    const vente = { id: 'v-tel-1', numero: 'VTE-TEL-1', client_nom: 'Client du téléphone', quantite: 2 };
    const envoi = { type: 'upsert', table: 'ventes_factures', op_uuid: 'op-tel-1', record: vente };
    expect((await appel(tel.page, '/api/wifi/mutate', { jeton, corps: envoi })).statut).toBe(200);
    const suppression = { type: 'delete', table: 'ventes_factures', op_uuid: 'op-tel-2', id: 'ex-module1-1' };
    expect((await appel(tel.page, '/api/wifi/mutate', { jeton, corps: suppression })).statut).toBe(200);
    await expect
      .poll(async () => (await lireBase(page)).ventes.map((f) => f.id).sort(), { timeout: 8000 })
      .toEqual(['ex-module1-2', 'ex-module1-3', 'v-tel-1']);
    const { journal, ventes } = await lireBase(page);
    expect(journal.filter((e) => e.utilisateur === 'awa_diallo').map((e) => [e.action, e.cible])).toEqual([
      ['CREATION', 'ventes_factures:v-tel-1'],
      ['SUPPRESSION_GROUPEE', 'ventes_factures'],
    ]);
    const version = ventes.find((f) => f.id === 'v-tel-1')!.version_enregistrement;

    // The same change sent again is answered without effect.
    const rejoue = await appel(tel.page, '/api/wifi/mutate', { jeton, corps: envoi });
    expect(rejoue.corps).toMatchObject({ idempotent: true, ok: true });
    // A later change is a marker: changes reach the page in the order they were accepted,
    // so once it is stored, anything the repeated one caused would be stored too.
    const repere = {
      type: 'upsert',
      table: 'ventes_factures',
      op_uuid: 'op-tel-3',
      record: { ...vente, id: 'v-tel-2' },
    };
    expect((await appel(tel.page, '/api/wifi/mutate', { jeton, corps: repere })).statut).toBe(200);
    await expect
      .poll(async () => (await lireBase(page)).ventes.some((f) => f.id === 'v-tel-2'), { timeout: 8000 })
      .toBe(true);
    const apres = await lireBase(page);
    expect(apres.ventes.find((f) => f.id === 'v-tel-1')!.version_enregistrement).toBe(version);
    expect(apres.journal.filter((e) => e.utilisateur === 'awa_diallo').map((e) => [e.action, e.cible])).toEqual([
      ['CREATION', 'ventes_factures:v-tel-1'],
      ['SUPPRESSION_GROUPEE', 'ventes_factures'],
      ['CREATION', 'ventes_factures:v-tel-2'],
    ]);

    // Withdrawing the account ends the phone's session at once.
    const ligne = page
      .getByRole('region', { name: /^Comptes de l'équipe/ })
      .getByRole('row')
      .filter({ hasText: 'awa_diallo' });
    await ligne.getByRole('button', { name: 'Retirer' }).click();
    await expect.poll(() => message.textContent()).toBe("Awa Diallo a été retiré de l'équipe immédiatement.");
    expect(await ligne.getByRole('cell', { name: 'Révoqué' }).count()).toBe(1);
    expect((await appel(tel.page, '/api/wifi/snapshot', { jeton })).statut).toBe(401);
    await capture(page, 'equipe-apres-retrait-bureau', true);
    await page.setViewportSize({ width: 390, height: 844 });
    await capture(page, 'equipe-telephone', true);
    expect(erreurs).toEqual([]);
    await tel.contexte.close();
    await contexte.close();
  });
});
