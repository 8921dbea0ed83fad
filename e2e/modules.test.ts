// Module screens in a real Chromium at phone and desktop sizes: a sale entered by
// keyboard only, edited, cashed in twice and deleted; the draft across a reload;
// search, date sort, role restrictions and the unsaved-changes guards.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  TAILLES,
  creerProprietaire,
  capture,
  lancerChromium,
  ouvrirPage,
  servirDist,
  type Browser,
  type BrowserContext,
  type Page,
  lireMagasin,
  ecrireMagasin,
} from './outils';

type Taille = 'telephone' | 'bureau';

let navigateur: Browser;
let serveur: { url: string; fermer: () => Promise<void> };

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

const nouvellePage = (taille: Taille) => ouvrirPage(navigateur, taille);

/** Fresh device: the owner account is created through setup. */
async function configurer(page: Page): Promise<void> {
  await creerProprietaire(page, serveur.url);
}

/** Opens a module from the side bar (desktop) or the modules drawer (phone). */
async function ouvrirModule(page: Page, taille: Taille, nom: string): Promise<void> {
  if (taille === 'telephone') {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: nom }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: nom }).click();
  }
  await page.getByRole('heading', { name: nom, level: 2 }).waitFor();
}

const vente = (id: string, extra: Record<string, unknown>) => ({
  id,
  numero: `VTE-2026-${id}`,
  date_vente: '01/01/2026',
  client_nom: 'Client',
  designation: 'Article',
  quantite: 1,
  prix_unitaire: 1000,
  montant_total: 1000,
  montant_verse: 0,
  reste_a_payer: 1000,
  mode_reglement: 'Espèces',
  statut: 'Actif',
  observations: '',
  op_uuid: `op-${id}`,
  version_enregistrement: 1,
  cree_le: '2026-01-01T00:00:00.000Z',
  modifie_le: '2026-01-01T00:00:00.000Z',
  est_exemple: false,
  est_formation: false,
  ...extra,
});

/** An account of another role whose session is opened directly (the PIN path is the shell's own test). */
async function sessionRole(page: Page, role: string): Promise<void> {
  const id = `compte-${role}`;
  await ecrireMagasin(page, 'comptes', [
    {
      id,
      identifiant: role,
      nom_affiche: role,
      nom_complet: role,
      role,
      sel_hex: '00',
      pin_hash_hex: '00',
      actif: true,
      cree_le: new Date().toISOString(),
    },
  ]);
  await page.evaluate((id) => sessionStorage.setItem('vestra-session-uid', id), id);
  await page.reload();
  await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
}

const message = (page: Page, texte: string) => page.getByRole('status').filter({ hasText: texte }).first().waitFor();

describe.each(['bureau', 'telephone'] as Taille[])('ventes (%s)', (taille) => {
  test('saisie au clavier, modification, encaissement deux fois, suppression', async () => {
    const { contexte, page, erreurs } = await nouvellePage(taille);
    await configurer(page);
    await ouvrirModule(page, taille, 'Ventes et facturation');
    await page.getByText('Aucun élément enregistré dans Ventes et facturation.').waitFor();

    // Keyboard only: the "+" button, then fields in order, Enter to save.
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).focus();
    await page.keyboard.press('Enter');
    const numero = page.locator('#numero');
    await numero.waitFor();
    if (taille === 'telephone') await numero.focus();
    await expect(numero.evaluate((el) => el === document.activeElement)).resolves.toBe(true);
    const numeroVente = await numero.inputValue();
    expect(numeroVente).toMatch(/^VTE-\d{4}-\d{4}$/);
    await page.keyboard.press('Tab'); // date
    await page.keyboard.press('Control+A');
    await page.keyboard.type('20112026');
    await expect(page.locator('#date_vente').inputValue()).resolves.toBe('20/11/2026');
    await page.keyboard.press('Tab'); // calendar button
    await page.keyboard.press('Tab');
    await page.keyboard.type('Établissements Kimbembe');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Sacs de ciment');
    await page.keyboard.press('Tab');
    await page.keyboard.type('12');
    await page.keyboard.press('Tab');
    await page.keyboard.type('4 500');
    await expect(page.locator('#prix_unitaire').inputValue()).resolves.toBe('4500');
    await expect(page.locator('#montant_total').inputValue()).resolves.toBe('54 000 FCFA');
    await page.keyboard.press('Tab');
    await page.keyboard.type('20000');
    await expect(page.locator('#reste_a_payer').inputValue()).resolves.toBe('34 000 FCFA');
    await expect(page.locator('#prix_unitaire').inputValue()).resolves.toBe('4 500');
    await capture(page, `modules-${taille}-vente-formulaire`);
    // The calendar opens on the typed month, stays inside the screen and closes on Escape.
    await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date' }).click();
    const calendrier = page.getByRole('dialog', { name: 'Calendrier : Date' });
    await calendrier.getByRole('button', { name: '20 Novembre 2026' }).waitFor();
    const boite = await calendrier.boundingBox();
    expect(boite && boite.x >= 0 && boite.x + boite.width <= TAILLES[taille].width).toBe(true);
    await capture(page, `modules-${taille}-vente-calendrier`);
    await page.keyboard.press('Escape');
    await calendrier.waitFor({ state: 'detached' });
    await page.locator('#montant_verse').focus();
    await page.keyboard.press('Enter');
    await message(page, 'Enregistrement créé avec succès.');
    await page
      .getByTestId('compte')
      .filter({ hasText: /^1 élément$/ })
      .waitFor();
    const stockees = await lireMagasin(page, 'ventes_factures');
    expect(stockees).toHaveLength(1);
    expect(stockees[0]).toMatchObject({
      numero: numeroVente,
      date_vente: '20/11/2026',
      client_nom: 'Établissements Kimbembe',
      quantite: 12,
      prix_unitaire: 4500,
      montant_total: 54000,
      montant_verse: 20000,
      reste_a_payer: 34000,
      statut: 'Actif',
      est_exemple: false,
      version_enregistrement: 1,
    });
    const journal = await lireMagasin(page, 'journal');
    expect(journal.some((e) => e.action === 'CREATION' && e.cible === `ventes_factures:${stockees[0].id}`)).toBe(true);
    await page
      .getByText(taille === 'bureau' ? '54 000 FCFA' : '54 000 FCFA')
      .first()
      .waitFor();
    await capture(page, `modules-${taille}-vente-liste`);

    // Edit: quantity 10.
    if (taille === 'bureau') {
      await page.getByRole('button', { name: 'Modifier', exact: true }).click();
    } else {
      // The back action closes the phone action sheet and stays on the list.
      await page.getByRole('button', { name: 'Actions pour Sacs de ciment' }).click();
      await page.getByRole('dialog', { name: 'Sacs de ciment' }).waitFor();
      await page.evaluate(() => window.dispatchEvent(new Event('vestra-back')));
      await page.getByRole('dialog', { name: 'Sacs de ciment' }).waitFor({ state: 'detached' });
      await page.getByRole('heading', { name: 'Ventes et facturation', level: 2 }).waitFor();
      await page.getByRole('button', { name: 'Actions pour Sacs de ciment' }).click();
      await page.getByRole('button', { name: "Modifier l'enregistrement" }).click();
    }
    await page.locator('#quantite').fill('10');
    await expect(page.locator('#montant_total').inputValue()).resolves.toBe('45 000 FCFA');
    await page.getByRole('button', { name: 'Mettre à jour' }).click();
    await message(page, 'Modifications enregistrées.');
    expect((await lireMagasin(page, 'ventes_factures'))[0]).toMatchObject({
      quantite: 10,
      montant_total: 45000,
      reste_a_payer: 25000,
      version_enregistrement: 2,
    });

    // Record sheet and cash-in twice.
    if (taille === 'bureau') await page.getByRole('button', { name: 'Ouvrir', exact: true }).click();
    else await page.getByRole('cell', { name: numeroVente }).click();
    await page.getByRole('heading', { name: `Fiche Ventes et facturation — ${numeroVente}` }).waitFor();
    await page.getByText('Version 2').waitFor();
    await capture(page, `modules-${taille}-vente-fiche`);
    for (let i = 0; i < 2; i++) {
      await page.getByRole('button', { name: 'Encaisser en Caisse' }).click();
      await page.waitForFunction(async (n) => {
        const r = await new Promise<IDBDatabase>((ok) => {
          const q = indexedDB.open('vestra_com_vestra_orvalis');
          q.onsuccess = () => ok(q.result);
        });
        const c = await new Promise<number>((ok) => {
          const q = r.transaction('mouvements_caisse').objectStore('mouvements_caisse').count();
          q.onsuccess = () => ok(q.result);
        });
        r.close();
        return c === n;
      }, i + 1);
    }
    await message(page, 'Encaissement de 20 000 FCFA enregistré dans Caisse et encaissements.');
    const mouvements = await lireMagasin(page, 'mouvements_caisse');
    expect(mouvements.map((m) => m.reference_mvt)).toEqual([`CAI-${numeroVente}`, `CAI-${numeroVente}`]);
    expect(mouvements[0]).toMatchObject({
      type_mouvement: 'Entrée',
      montant_mvt: 20000,
      statut: 'Validé',
      mode_paiement: 'Espèces',
    });

    // Deletion through the confirmation dialog.
    await page.getByRole('button', { name: 'Supprimer', exact: true }).click();
    const dialogue = page.getByRole('dialog', { name: 'Confirmer la suppression' });
    await dialogue.getByText('cette fiche (Ventes et facturation)').waitFor();
    await dialogue.getByRole('button', { name: 'Confirmer la suppression' }).click();
    await message(page, '1 élément(s) supprimé(s) définitivement.');
    await page.getByText('Aucun élément enregistré dans Ventes et facturation.').waitFor();
    expect(await lireMagasin(page, 'ventes_factures')).toHaveLength(0);
    expect((await lireMagasin(page, 'journal')).some((e) => e.action === 'SUPPRESSION_GROUPEE')).toBe(true);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('ventes (bureau) : brouillon, recherche, tri, rôles, garde', () => {
  let contexte: BrowserContext;
  let page: Page;
  let erreurs: string[];

  beforeAll(async () => {
    ({ contexte, page, erreurs } = await nouvellePage('bureau'));
    await configurer(page);
  });
  afterAll(async () => {
    await contexte.close();
  });

  test('le brouillon revient après un rechargement, même après Abandonner', async () => {
    await ouvrirModule(page, 'bureau', 'Ventes et facturation');
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    const numero = await page.locator('#numero').inputValue();
    await page.locator('#client_nom').fill('Client du brouillon');
    await page.locator('#quantite').fill('7');
    await page.reload();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    await ouvrirModule(page, 'bureau', 'Ventes et facturation');
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    await expect(page.locator('#client_nom').inputValue()).resolves.toBe('Client du brouillon');
    await expect(page.locator('#quantite').inputValue()).resolves.toBe('7');
    await expect(page.locator('#numero').inputValue()).resolves.toBe(numero);
    // Leaving a dirty form: the three-button dialog; "Abandonner" keeps the draft.
    await page.locator('#designation').fill('Tôles');
    await page.getByRole('button', { name: 'Annuler', exact: true }).last().click();
    const d = page.getByRole('dialog', { name: 'Modifications non enregistrées' });
    await d.getByRole('button', { name: 'Continuer la saisie' }).click();
    await expect(page.locator('#designation').inputValue()).resolves.toBe('Tôles');
    await page.getByRole('button', { name: 'Annuler', exact: true }).last().click();
    await d.getByRole('button', { name: 'Abandonner' }).click();
    await page.getByRole('heading', { name: 'Ventes et facturation', level: 2 }).waitFor();
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    await expect(page.locator('#designation').inputValue()).resolves.toBe('Tôles');
    // A check failure stays under the field and nothing is saved.
    await page.locator('#quantite').fill('-3');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('Le champ « Quantité » ne peut pas être négatif.').waitFor();
    expect(await lireMagasin(page, 'ventes_factures')).toHaveLength(0);
  });

  test('quitter un formulaire modifié par le menu passe par la garde de la coquille', async () => {
    const menu = page.getByRole('navigation', { name: 'Navigation principale' });
    await menu.getByRole('button', { name: 'Clients et répertoire' }).click();
    const garde = page.getByRole('dialog', { name: 'Quitter le formulaire en cours' });
    await garde.getByRole('button', { name: 'Continuer la saisie' }).click();
    await expect(page.locator('#quantite').inputValue()).resolves.toBe('-3');
    await menu.getByRole('button', { name: 'Clients et répertoire' }).click();
    await garde.getByRole('button', { name: 'Quitter sans enregistrer' }).click();
    await page.getByRole('heading', { name: 'Clients et répertoire', level: 2 }).waitFor();
  });

  test("recherche sans accents et tri d'une colonne de date", async () => {
    await ecrireMagasin(page, 'ventes_factures', [
      vente('0001', {
        client_nom: 'Établissements Loemba',
        date_vente: '02/01/2026',
        modifie_le: '2026-01-03T00:00:00.000Z',
      }),
      vente('0002', {
        client_nom: 'Boutique Nkounkou',
        date_vente: '31/12/2025',
        modifie_le: '2026-01-02T00:00:00.000Z',
      }),
      vente('0003', {
        client_nom: 'Dépôt Mavoungou',
        date_vente: '15/06/2025',
        modifie_le: '2026-01-01T00:00:00.000Z',
      }),
    ]);
    await ouvrirModule(page, 'bureau', 'Ventes et facturation');
    await page
      .getByTestId('compte')
      .filter({ hasText: /^3 éléments$/ })
      .waitFor();
    const recherche = page.getByRole('searchbox', { name: 'Rechercher dans Ventes et facturation' });
    await recherche.fill('etablissements');
    await page
      .getByTestId('compte')
      .filter({ hasText: /^1 élément$/ })
      .waitFor();
    await page.getByRole('cell', { name: 'Établissements Loemba' }).waitFor();
    // The search is remembered when leaving the module and coming back.
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Accueil' })
      .click();
    await ouvrirModule(page, 'bureau', 'Ventes et facturation');
    await expect(recherche.inputValue()).resolves.toBe('etablissements');
    await recherche.fill('');
    await page.getByRole('button', { name: 'Date', exact: true }).click();
    await page.getByRole('button', { name: 'Date [A-Z]' }).waitFor();
    const dates = await page.locator('tbody tr.m-ligne td:nth-child(3)').allInnerTexts();
    expect(dates).toEqual(['15/06/2025', '31/12/2025', '02/01/2026']);
    await page.getByRole('button', { name: 'Date [A-Z]' }).click();
    expect(await page.locator('tbody tr.m-ligne td:nth-child(3)').allInnerTexts()).toEqual([
      '02/01/2026',
      '31/12/2025',
      '15/06/2025',
    ]);
    // Alignment mode: turned on with nothing targeted, it targets the first cell of the first row.
    await page.getByRole('button', { name: 'Alignement', exact: true }).click();
    const barre = page.getByRole('toolbar', { name: 'Alignement et espacement des cellules du tableau' });
    await barre.getByText('Ligne 1 · Numéro de vente').waitFor();
    await page.getByRole('button', { name: /^Date/ }).click();
    await barre.getByText('En-tête · Date').waitFor();
    await barre.getByRole('button', { name: 'Droite' }).click();
    await expect(
      page
        .locator('tbody tr.m-ligne td:nth-child(3)')
        .first()
        .evaluate((td) => getComputedStyle(td).textAlign),
    ).resolves.toBe('right');
    await page.getByRole('button', { name: 'Alignement (1)' }).click();
    await barre.waitFor({ state: 'detached' });
  });

  test('la position de défilement revient avec le module, une longue liste reste entière', async () => {
    await ecrireMagasin(
      page,
      'ventes_factures',
      Array.from({ length: 400 }, (_, i) =>
        vente(`L${String(i).padStart(3, '0')}`, {
          client_nom: `Client long ${i}`,
          modifie_le: '2025-06-01T00:00:00.000Z',
        }),
      ),
    );
    const menu = page.getByRole('navigation', { name: 'Navigation principale' });
    await menu.getByRole('button', { name: 'Accueil' }).click();
    await ouvrirModule(page, 'bureau', 'Ventes et facturation');
    await page
      .getByTestId('compte')
      .filter({ hasText: /^403 éléments$/ })
      .waitFor();
    // Only the rows in view are in the page, yet the last one is reachable by scrolling.
    expect(await page.locator('tbody tr.m-ligne').count()).toBeLessThan(60);
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await page.locator('tbody tr.m-ligne[aria-rowindex="404"]').waitFor();
    await page.evaluate(() => window.scrollTo(0, 6000));
    await page.waitForFunction(() => Math.abs(window.scrollY - 6000) < 2);
    await page.waitForTimeout(100);
    await menu.getByRole('button', { name: 'Accueil' }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    await ouvrirModule(page, 'bureau', 'Ventes et facturation');
    await page.waitForFunction(() => Math.abs(window.scrollY - 6000) < 2);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.waitForTimeout(100);
  });

  test('fiche : résumé WhatsApp, visionneuse A4 et action retour', async () => {
    await page.evaluate(() => {
      const w = window as unknown as { ouverts: string[] };
      w.ouverts = [];
      window.open = ((url: string) => {
        w.ouverts.push(String(url));
        return null;
      }) as typeof window.open;
    });
    await page.getByRole('searchbox', { name: 'Rechercher dans Ventes et facturation' }).fill('loemba');
    await page.getByRole('button', { name: 'Ouvrir', exact: true }).click();
    await page.getByRole('heading', { name: 'Fiche Ventes et facturation — VTE-2026-0001' }).waitFor();
    await page.getByRole('button', { name: 'WhatsApp' }).click();
    await message(page, 'WhatsApp ouvert avec le récapitulatif de la fiche.');
    const ouverts = await page.evaluate(() => (window as unknown as { ouverts: string[] }).ouverts);
    expect(ouverts).toHaveLength(1);
    const lien = new URL(ouverts[0]);
    // produit.json's support number is a stand-in: WhatsApp lets the user choose the recipient.
    expect(lien.origin + lien.pathname).toBe('https://wa.me/');
    const texte = lien.searchParams.get('text') ?? '';
    expect(texte.split('\n')[0]).toMatch(/^\*.+ — Ventes et facturation\*$/);
    expect(texte).toContain('- Client : Établissements Loemba');
    expect(texte).toContain('- Montant encaissé : 0 FCFA');
    await page.getByRole('button', { name: 'Aperçu & PDF A4' }).click();
    const visionneuse = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : / });
    await visionneuse.waitFor();
    // The back action first closes the viewer, then leaves the sheet for the list.
    await page.evaluate(() => window.dispatchEvent(new Event('vestra-back')));
    await visionneuse.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Fiche Ventes et facturation — VTE-2026-0001' }).waitFor();
    await page.evaluate(() => window.dispatchEvent(new Event('vestra-back')));
    await page
      .getByTestId('compte')
      .filter({ hasText: /^1 élément$/ })
      .waitFor();
    await page.getByRole('searchbox', { name: 'Rechercher dans Ventes et facturation' }).fill('');
  });

  test('mode formation : fiches isolées, brouillon à part, sans journal', async () => {
    const journalAvant = (await lireMagasin(page, 'journal')).length;
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    await page.getByRole('button', { name: "S'entraîner sur ce formulaire" }).click();
    await page.getByText('Mode formation — Données fictives isolées').waitFor();
    await page.getByText('Aucun élément enregistré dans Ventes et facturation.').waitFor();
    await page.getByRole('button', { name: 'Créer le premier élément' }).click();
    await page.locator('#client_nom').fill('Client fictif');
    await page.locator('#quantite').fill('2');
    await page.locator('#prix_unitaire').fill('1500');
    await expect(page.evaluate(() => localStorage.getItem('vestra-draft-module1-form'))).resolves.toContain(
      'Client fictif',
    );
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await message(page, 'Enregistrement créé avec succès.');
    await page
      .getByTestId('compte')
      .filter({ hasText: /^1 élément$/ })
      .waitFor();
    const fictives = (await lireMagasin(page, 'ventes_factures')).filter((f) => f.est_formation === true);
    expect(fictives).toHaveLength(1);
    expect(fictives[0]).toMatchObject({ client_nom: 'Client fictif', montant_total: 3000 });
    expect(await lireMagasin(page, 'journal')).toHaveLength(journalAvant);
    await expect(page.evaluate(() => localStorage.getItem('vestra-draft-module1-form'))).resolves.toBeNull();
    await page.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
    await page
      .getByTestId('compte')
      .filter({ hasText: /^403 éléments$/ })
      .waitFor();
  });

  test('un opérateur ne supprime pas, un lecteur ne modifie rien', async () => {
    await sessionRole(page, 'operateur');
    await ouvrirModule(page, 'bureau', 'Ventes et facturation');
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).waitFor();
    await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
    await page.getByRole('button', { name: 'PDF / Imprimer la sélection (403)' }).waitFor();
    expect(await page.getByRole('button', { name: /^Supprimer/ }).count()).toBe(0);
    await page.getByRole('button', { name: 'Ouvrir', exact: true }).first().click();
    await page.getByRole('button', { name: 'Encaisser en Caisse' }).waitFor();
    expect(await page.getByRole('button', { name: 'Supprimer', exact: true }).count()).toBe(0);

    await sessionRole(page, 'lecteur');
    await ouvrirModule(page, 'bureau', 'Ventes et facturation');
    await page
      .getByTestId('compte')
      .filter({ hasText: /^403 éléments · Lecture seule$/ })
      .waitFor();
    expect(await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Modifier', exact: true }).count()).toBe(0);
    await page.getByRole('button', { name: 'Ouvrir', exact: true }).first().click();
    await page.getByRole('button', { name: 'WhatsApp' }).waitFor();
    for (const nom of ['Encaisser en Caisse', 'Supprimer', 'Modifier']) {
      expect(await page.getByRole('button', { name: nom, exact: true }).count()).toBe(0);
    }
    expect(erreurs).toEqual([]);
  });
});
