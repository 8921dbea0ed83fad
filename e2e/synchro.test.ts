// Sync packages between two devices (two browser profiles): export on one, import on
// the other, conflicts shown side by side and resolved either way, then set aside.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  capture,
  creerProprietaire,
  lancerChromium,
  ouvrirPage,
  servirCopieDist,
  ecrireMagasin,
  lireMagasin,
  type Browser,
  type Page,
} from './outils';

let navigateur: Browser;
let serveur: { url: string; fermer: () => Promise<void> };
const dossier = mkdtempSync(join(tmpdir(), 'vestra-synchro-'));

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirCopieDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

async function installerAvecExemples(page: Page): Promise<void> {
  await creerProprietaire(page, serveur.url, { exemples: true });
}

async function ecranEquipe(page: Page, telephone: boolean): Promise<void> {
  if (telephone) {
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('navigation', { name: 'Menu Plus' }).getByRole('button', { name: 'Équipe & Wi-Fi' }).click();
  } else {
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Équipe' })
      .click();
  }
  await page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).waitFor();
}

const statut = (page: Page) => page.locator('.s-carte__message:not(.s-carte__conflits) > span').textContent();

async function exporter(page: Page, nom: string): Promise<string> {
  const [telechargement] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).click(),
  ]);
  expect(telechargement.suggestedFilename()).toMatch(/^sync-orv-\d{13}\.json$/);
  const chemin = join(dossier, nom);
  await telechargement.saveAs(chemin);
  return chemin;
}

/** The same three clients on both devices, each edited differently at the same version. */
async function clientsEnConflit(page: Page, cote: string): Promise<void> {
  await ecrireMagasin(
    page,
    'clients_repertoire',
    [1, 2, 3].map((n) => ({
      id: `c-conflit-${n}`,
      code_client: `CLI-2026-004${n}`,
      nom_complet: `Client ${n} vu par ${cote}`,
      ville: 'Brazzaville',
      op_uuid: `op-${cote}-${n}`,
      version_enregistrement: 1,
      cree_le: `2026-01-0${n}T08:00:00.000Z`,
      modifie_le: `2026-01-0${n}T09:00:00.000Z`,
      est_exemple: false,
      est_formation: false,
    })),
  );
}

async function allerAccueil(page: Page, telephone: boolean): Promise<void> {
  if (telephone) {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page
      .getByRole('navigation', { name: 'Menu principal' })
      .getByRole('button', { name: 'Tableau de bord' })
      .click();
  } else {
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Accueil' })
      .click();
  }
  await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
}

describe('sync packages between two devices', () => {
  it('samples loaded on both devices are no conflict; real conflicts are named by number, postponed and reopened', async () => {
    const a = await ouvrirPage(navigateur, 'bureau');
    const b = await ouvrirPage(navigateur, 'telephone');
    await installerAvecExemples(a.page);
    // Loaded a moment later, B's samples differ from A's by their creation time only: no conflict.
    await installerAvecExemples(b.page);
    await clientsEnConflit(a.page, 'A');
    await clientsEnConflit(b.page, 'B');
    await ecranEquipe(a.page, false);
    const paquetA = await exporter(a.page, 'a.json');
    await expect
      .poll(() => statut(a.page))
      .toMatch(
        /^Paquet de synchronisation exporté \(incluant 0 suppression\(s\)\)\. Fichier « sync-orv-\d+\.json » téléchargé\.$/,
      );

    await ecranEquipe(b.page, true);
    await b.page.locator('input[data-role="importer-paquet"]').setInputFiles(paquetA);
    const dialogue = b.page.getByRole('dialog', { name: /^Conflit de synchronisation/ });
    await dialogue.waitFor();
    const resume = 'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 3 conflit(s) à arbitrer.';
    expect(await statut(b.page)).toBe(resume);
    // The summary stays readable beside the conflicts.
    expect(await dialogue.locator('.s-conflit__resume').textContent()).toBe(resume);
    expect(await dialogue.getByRole('heading').first().textContent()).toBe('Conflit de synchronisation (3 restants)');
    expect(await dialogue.locator('.s-conflit__module').textContent()).toContain(
      'Module : Clients et répertoire · Fiche CLI-2026-0041',
    );
    expect(await dialogue.getByText('Conflit paquet local (.json)').count()).toBe(1);
    expect(await dialogue.locator('tr.s-differe th').allTextContents()).toEqual(['Nom ou raison sociale']);
    expect(await dialogue.locator('thead th').allTextContents()).toEqual([
      'Champ',
      'Ma version locale (v1)',
      'Version distante / Maître (v1)',
    ]);
    await capture(b.page, 'synchro-conflit-telephone');

    await dialogue.getByRole('button', { name: 'Prendre la version distante' }).click();
    await expect
      .poll(() => dialogue.getByRole('heading').first().textContent())
      .toBe('Conflit de synchronisation (2 restants)');
    await dialogue.getByRole('button', { name: 'Garder ma version locale' }).click();
    await expect
      .poll(() => dialogue.getByRole('heading').first().textContent())
      .toBe('Conflit de synchronisation (1 restant)');
    await dialogue.getByRole('button', { name: 'Reporter' }).click();
    await dialogue.waitFor({ state: 'detached' });
    expect(await statut(b.page)).toBe('Conflit résolu sur CLI-2026-0042 (version locale conservée).');
    // Still listed, reopened from the team screen...
    const rappel = b.page.locator('.s-carte__conflits');
    expect(await rappel.locator('> span').textContent()).toBe('1 conflit(s) à arbitrer.');
    await rappel.scrollIntoViewIfNeeded();
    await capture(b.page, 'synchro-reporte-telephone');
    await rappel.getByRole('button', { name: 'Arbitrer les conflits' }).click();
    await b.page.getByRole('dialog', { name: 'Conflit de synchronisation (1 restant)' }).waitFor();
    await b.page.getByRole('dialog').getByRole('button', { name: 'Reporter' }).click();
    // ...and from the dashboard.
    await allerAccueil(b.page, true);
    const carte = b.page.getByRole('region', { name: 'Conflits à arbitrer' });
    expect(await carte.textContent()).toContain('1 conflit(s) de synchronisation à arbitrer');
    await capture(b.page, 'synchro-accueil-conflit-telephone');
    await carte.getByRole('button', { name: 'Arbitrer les conflits' }).click();
    await b.page.getByRole('dialog', { name: 'Conflit de synchronisation (1 restant)' }).waitFor();
    await b.page.getByRole('dialog').getByRole('button', { name: 'Reporter' }).click();
    await ecranEquipe(b.page, true);

    // The two resolved records, now one version above, travel back as replacements.
    const paquetB = await exporter(b.page, 'b.json');
    await a.page.locator('input[data-role="importer-paquet"]').setInputFiles(paquetB);
    await a.page.getByRole('dialog', { name: /^Conflit de synchronisation \(1 restant\)/ }).waitFor();
    expect(await statut(a.page)).toBe(
      'Synchronisation : 0 ajouté(s), 2 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.',
    );
    await capture(a.page, 'synchro-conflit-bureau');
    await a.page.keyboard.press('Escape');
    await expect.poll(() => a.page.getByRole('dialog').count()).toBe(0);
    await allerAccueil(a.page, false);
    await a.page.getByRole('region', { name: 'Conflits à arbitrer' }).waitFor();
    await capture(a.page, 'synchro-accueil-conflit-bureau');
    expect([...a.erreurs, ...b.erreurs]).toEqual([]);
    await a.contexte.close();
    await b.contexte.close();
  });

  it('a file that is not a package, a backup, or a package with a bad record says so and changes nothing', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'tablette');
    await installerAvecExemples(page);
    await ecranEquipe(page, false);
    const choisir = (texte: string) =>
      page
        .locator('input[data-role="importer-paquet"]')
        .setInputFiles({ name: 'x.json', mimeType: 'application/json', buffer: Buffer.from(texte) });
    await choisir('{"tables": ');
    await expect.poll(() => statut(page)).toBe('Fichier de synchronisation invalide.');

    await choisir(
      JSON.stringify({
        version: 1,
        algorithme: 'AES-256-GCM',
        kdf: 'PBKDF2-SHA-256',
        iterations: 600000,
        sel: [1],
        iv: [2],
        donnees: [3],
      }),
    );
    await expect
      .poll(() => statut(page))
      .toMatch(/^Ce fichier est une sauvegarde chiffrée, pas un paquet de synchronisation/);

    // Markers first, then a forged record, then one the shared check refuses: nothing at all is applied.
    const avant = await lireMagasin(page, 'ventes_factures');
    await choisir(
      JSON.stringify({
        tombstones: avant.map((f) => ({
          table: 'ventes_factures',
          id: f.id,
          deleted_at: '2026-01-01T00:00:00.000Z',
          deleted_by: 'x',
        })),
        tables: {
          ventes_factures: [{ id: 'forge', numero: 'VTE-FORGE', montant_total: 5000000 }],
          clients_repertoire: [
            { id: 'ok', nom_complet: 'Bon' },
            { id: 'mauvais', numero: 'X', nom_complet: { toString: 1 } },
          ],
        },
      }),
    );
    await expect
      .poll(() => statut(page))
      .toBe(
        "Paquet refusé : Clients et répertoire, fiche n° 2 (mauvais) — Valeur refusée pour le champ « nom_complet » : un texte, un nombre, oui/non ou rien est attendu. Rien n'a été modifié.",
      );
    await page.locator('.s-carte__message').first().scrollIntoViewIfNeeded();
    await capture(page, 'synchro-paquet-refuse-tablette');
    expect(await lireMagasin(page, 'ventes_factures')).toEqual(avant);
    expect((await lireMagasin(page, 'clients_repertoire')).some((c) => c.id === 'ok')).toBe(false);

    // A sample changed elsewhere at the same version: one conflict, its summary beside it, then postponed.
    const client = (await lireMagasin(page, 'clients_repertoire')).find((c) => c.id === 'ex-module2-1')!;
    await choisir(JSON.stringify({ tables: { clients_repertoire: [{ ...client, ville: 'Ville changée ailleurs' }] } }));
    const dialogue = page.getByRole('dialog', { name: 'Conflit de synchronisation (1 restant)' });
    await dialogue.waitFor();
    expect(await dialogue.locator('.s-conflit__resume').textContent()).toBe(
      'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.',
    );
    expect(await dialogue.locator('.s-conflit__module').textContent()).toContain(`Fiche ${String(client.code_client)}`);
    await capture(page, 'synchro-conflit-tablette');
    await dialogue.getByRole('button', { name: 'Reporter' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Accueil' })
      .click();
    await page.getByRole('region', { name: 'Conflits à arbitrer' }).waitFor();
    await capture(page, 'synchro-accueil-conflit-tablette');
    expect(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});
