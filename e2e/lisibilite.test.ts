// Readability at phone, tablet and desktop sizes, with records whose amounts reach two
// billion and whose texts are long: no amount is ever cut, every phone row shows its
// whole reference, form fields keep their labels and values whole, a date is edited in
// place, huge numbers are refused, a heading double click leaves the sort alone, the
// journal's alarm reads as an alarm and the synthesis PDF keeps each amount on one line.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  DOSSIER_SORTIE,
  creerProprietaire,
  capture,
  lancerChromium,
  ouvrirPage,
  servirCopieDist,
  type Browser,
  type Page,
  ecrireMagasin,
  BASE_PAGE,
} from './outils';

type Taille = 'telephone' | 'tablette' | 'bureau';

let navigateur: Browser;
let serveur: { url: string; fermer: () => Promise<void> };

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirCopieDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

async function configurer(page: Page): Promise<void> {
  await creerProprietaire(page, serveur.url);
}

/** Opens a module from the phone's drawer, the tablet's rail (short names) or the side bar. */
async function ouvrirModule(page: Page, taille: Taille, nom: string, nomCourt: string): Promise<void> {
  if (taille === 'telephone') {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: nom }).click();
  } else {
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: taille === 'tablette' ? nomCourt : nom, exact: true })
      .click();
  }
  await page.getByRole('heading', { name: nom, level: 2 }).waitFor();
}

const N = 6;
const suivi = (i: number) => ({
  op_uuid: `op-${i}`,
  version_enregistrement: 1,
  cree_le: '2026-01-01T00:00:00.000Z',
  modifie_le: `2026-01-0${1 + (i % 9)}T00:00:00.000Z`,
  est_exemple: false,
  est_formation: false,
});
const reference = (prefixe: string, i: number) => `${prefixe}-2026-${1040 + i}`;
const CLIENTS = [
  'Ngoma / Établissements Ngoma Distribution et Services Généraux',
  'Okemba / Boutique Okemba & Fils Import-Export',
  'Mabiala / Dépôt Mabiala Commerce International de Brazzaville',
];
// The status choices of the forms, each used.
const STATUTS: Record<string, string[]> = {
  module1: ['Actif', 'Payé', 'Partiel', 'En attente', 'Annulée', 'Actif'],
  module2: ['Actif', 'Suspendu', 'Archivé', 'Actif', 'Suspendu', 'Archivé'],
  module3: ['Actif', 'Stock bas', 'Annulée', 'Actif', 'Stock bas', 'Annulée'],
  module4: ['Actif', 'Validé', 'En attente', 'Annulée', 'Validé', 'Actif'],
  module5: ['Actif', 'Payé', 'En attente', 'Annulée', 'Payé', 'Actif'],
};

/** Records of the five modules: amounts up to 2 000 000 000, long texts, long statuses. */
const DONNEES: Record<
  string,
  { table: string; nom: string; nomCourt: string; prefixe: string; fiches: Record<string, unknown>[] }
> = {
  module1: {
    table: 'ventes_factures',
    nom: 'Ventes et facturation',
    nomCourt: 'Ventes',
    prefixe: 'VTE',
    fiches: Array.from({ length: N }, (_, i) => {
      const quantite = [160000, 84500, 1, 99000, 120, 159999][i];
      const prix = 12500;
      const verse = [0, 56113000, 12500, 1000000000, 1500000, 1999987500][i];
      return {
        id: `v${i}`,
        numero: reference('VTE', i),
        date_vente: `2${i}/11/2026`,
        client_nom: CLIENTS[i % 3],
        designation: 'Pack premium de matériaux de construction (ciment, fer à béton, tôles ondulées)',
        quantite,
        prix_unitaire: prix,
        montant_total: quantite * prix,
        montant_verse: verse,
        reste_a_payer: Math.max(0, quantite * prix - verse),
        mode_reglement: 'Mobile Money',
        statut: STATUTS.module1[i],
        observations: 'Livraison à Pointe-Noire, quartier Tié-Tié, avenue de l’Indépendance.',
        ...suivi(i),
      };
    }),
  },
  module2: {
    table: 'clients_repertoire',
    nom: 'Clients et répertoire',
    nomCourt: 'Clients',
    prefixe: 'CLI',
    fiches: Array.from({ length: N }, (_, i) => ({
      id: `c${i}`,
      code_client: reference('CLI', i),
      nom_complet: CLIENTS[i % 3],
      telephone: '+242 05 847 21 09',
      ville: 'Pointe-Noire — Quartier Tié-Tié, avenue de l’Indépendance',
      segment: 'Administration',
      statut: STATUTS.module2[i],
      notes_client: 'Client historique, paiement à 30 jours.',
      ...suivi(i),
    })),
  },
  module3: {
    table: 'articles_stock',
    nom: 'Stocks et articles',
    nomCourt: 'Stocks',
    prefixe: 'ART',
    fiches: Array.from({ length: N }, (_, i) => {
      const quantite = [160000, 8, 1, 99000, 120, 159999][i];
      return {
        id: `a${i}`,
        reference_article: reference('ART', i),
        designation: 'Pack premium de matériaux de construction (ciment, fer à béton, tôles ondulées)',
        categorie: 'Matière première',
        quantite_stock: quantite,
        seuil_alerte: 10,
        prix_unitaire: 12500,
        valeur_stock: quantite * 12500,
        statut: STATUTS.module3[i],
        emplacement: 'Dépôt principal, rayon B2',
        ...suivi(i),
      };
    }),
  },
  module4: {
    table: 'mouvements_caisse',
    nom: 'Caisse et encaissements',
    nomCourt: 'Caisse',
    prefixe: 'CAI',
    fiches: Array.from({ length: N }, (_, i) => ({
      id: `m${i}`,
      reference_mvt: reference('CAI', i),
      date_mvt: `1${i}/12/2026`,
      type_mouvement: i % 2 ? 'Sortie' : 'Entrée',
      mode_paiement: 'Mobile Money',
      motif: 'Encaissement de la facture de matériaux de construction, deuxième acompte',
      montant_mvt: [2000000000, 1060000, 999999999, 1999999999, 25000, 1500000000][i],
      statut: STATUTS.module4[i],
      observations: '',
      ...suivi(i),
    })),
  },
  module5: {
    table: 'depenses_rapports',
    nom: 'Dépenses et rapports',
    nomCourt: 'Dépenses',
    prefixe: 'DEP',
    fiches: Array.from({ length: N }, (_, i) => ({
      id: `d${i}`,
      reference_dep: reference('DEP', i),
      date_depense: `0${i + 1}/10/2026`,
      categorie: 'Électricité et eau',
      beneficiaire: CLIENTS[(i + 1) % 3],
      montant_depense: [1999999999, 1060000, 2000000000, 45000, 12500, 1800000000][i],
      statut: STATUTS.module5[i],
      observations: '',
      ...suivi(i),
    })),
  },
};

/** The elements of the list that show an amount and are cut (they, or a box around them up to their cell or card). */
function montantsCoupes(page: Page, selecteur = '.m-liste'): Promise<string[]> {
  return page.evaluate((selecteur) => {
    const motif = /\d(?:[\s\u00a0\u202f]\d{3})*[\s\u00a0\u202f]FCFA/;
    const coupes: string[] = [];
    const racine = document.querySelector(selecteur);
    if (!racine) return [`${selecteur} absent`];
    for (const el of Array.from(racine.querySelectorAll<HTMLElement>('*'))) {
      const propre = Array.from(el.childNodes)
        .filter((n) => n.nodeType === Node.TEXT_NODE)
        .map((n) => n.textContent ?? '')
        .join('');
      if (!motif.test(propre)) continue;
      // The element and the boxes around it up to its cell or card.
      for (let e: HTMLElement | null = el; e && e !== racine; e = e.parentElement) {
        if (e.scrollWidth > e.clientWidth + 1) {
          coupes.push(
            `${propre.trim()} (${e.tagName.toLowerCase()}.${e.className}: ${e.scrollWidth} > ${e.clientWidth})`,
          );
          break;
        }
        if (e.matches('td, th, .m-indicateur, dd')) break;
      }
    }
    return coupes;
  }, selecteur);
}

/** References of the phone rows that are not entirely visible in their first cell. */
function referencesIncompletes(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const manquantes: string[] = [];
    for (const td of Array.from(document.querySelectorAll<HTMLElement>('tbody tr.m-ligne td:nth-child(2)'))) {
      const boite = td.getBoundingClientRect();
      const marcheur = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
      let texte: Text | null = null;
      for (let n = marcheur.nextNode(); n; n = marcheur.nextNode()) {
        if (/^[A-Z]{3}-\d{4}-\d{4}$/.test((n.textContent ?? '').trim())) texte = n as Text;
      }
      if (!texte) {
        manquantes.push(`sans référence : ${td.textContent}`);
        continue;
      }
      const plage = document.createRange();
      plage.selectNodeContents(texte);
      const rects = Array.from(plage.getClientRects());
      const dehors = rects.some(
        (r) => r.left < boite.left - 0.5 || r.right > boite.right + 0.5 || r.right > window.innerWidth,
      );
      // One line only: a reference is never broken.
      const lignes = new Set(rects.map((r) => Math.round(r.top))).size;
      if (dehors || lignes !== 1 || td.scrollWidth > td.clientWidth + 1) manquantes.push(texte.textContent ?? '');
    }
    return manquantes;
  });
}

/** Labels and inputs of the form that do not show their whole text. */
function champsCoupes(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const coupes: string[] = [];
    for (const el of Array.from(document.querySelectorAll<HTMLElement>('.m-champ__libelle'))) {
      if (el.scrollWidth > el.clientWidth + 1) coupes.push(`libellé « ${el.textContent} »`);
    }
    const chiffres =
      '.m-grille input.m-saisie--nombre, .m-grille input.m-saisie--calcule, .m-champ--date input.v-saisie';
    for (const el of Array.from(document.querySelectorAll<HTMLInputElement>(chiffres))) {
      if (el.value && el.scrollWidth > el.clientWidth + 1) coupes.push(`saisie #${el.id} « ${el.value} »`);
    }
    return coupes;
  });
}

const TAILLES_ESSAI: Taille[] = ['telephone', 'tablette', 'bureau'];

describe.each(TAILLES_ESSAI)('lisibilité (%s)', (taille) => {
  test('listes des cinq modules : montants entiers, lignes distinctes, formulaires lisibles', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, taille);
    await configurer(page);
    for (const d of Object.values(DONNEES)) await ecrireMagasin(page, d.table, d.fiches);
    for (const [id, d] of Object.entries(DONNEES)) {
      await ouvrirModule(page, taille, d.nom, d.nomCourt);
      await page
        .getByTestId('compte')
        .filter({ hasText: new RegExp(`^${N} éléments$`) })
        .waitFor();
      await page.locator('tbody tr.m-ligne').first().waitFor();
      await capture(page, `lisibilite-${taille}-${id}-liste`, true);
      expect(await montantsCoupes(page), `${d.nom} (${taille})`).toEqual([]);
      // The page never runs past the window's edge: a crowded table scrolls inside its frame,
      // and on a desktop the five lists fit without that.
      const debord = await page.evaluate(() => {
        const cadre = document.querySelector('.m-table-cadre')!;
        return {
          page: document.documentElement.scrollWidth - innerWidth,
          cadre: cadre.scrollWidth - cadre.clientWidth,
        };
      });
      expect(debord.page, d.nom).toBeLessThanOrEqual(0);
      if (taille === 'bureau') expect(debord.cadre, d.nom).toBeLessThanOrEqual(0);
      if (taille === 'telephone') {
        expect(await referencesIncompletes(page), `${d.nom} (${taille})`).toEqual([]);
        expect(await page.locator('tbody tr.m-ligne').count()).toBe(N);
        // The record sheet shows every value whole, amounts on one line.
        await page.locator('tbody tr.m-ligne td:nth-child(2)').last().click();
        await page.getByRole('heading', { name: new RegExp(`^Fiche ${d.nom} — `) }).waitFor();
        expect(await montantsCoupes(page, '.m-fiche'), `fiche ${d.nom}`).toEqual([]);
        await capture(page, `lisibilite-${taille}-${id}-fiche`, true);
        await page.getByRole('button', { name: 'Fermer', exact: true }).first().click();
        await page.getByTestId('compte').waitFor();
      }
      // The form of the first record: every label and value whole.
      if (taille === 'telephone') {
        await page
          .getByRole('button', { name: /^Actions pour / })
          .first()
          .click();
        await page.getByRole('button', { name: "Modifier l'enregistrement" }).click();
      } else {
        await page.getByRole('button', { name: 'Modifier', exact: true }).first().click();
      }
      await page.getByRole('button', { name: 'Mettre à jour' }).waitFor();
      await capture(page, `lisibilite-${taille}-${id}-formulaire`, true);
      expect(await champsCoupes(page), `${d.nom} (${taille})`).toEqual([]);
      await page.getByRole('button', { name: 'Annuler', exact: true }).last().click();
      await page.getByTestId('compte').waitFor();
    }
    if (taille === 'telephone') {
      // The viewer keeps its controls on one row (a menu holds the rest) and its actions on another.
      await page.getByRole('button', { name: 'PDF', exact: true }).click();
      const d = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : / });
      await d.waitFor();
      const rangees = (selecteur: string) =>
        d.locator(selecteur).evaluateAll((els) => {
          // One row: every item's vertical middle lies within the first item's height.
          const r = els.map((e) => e.getBoundingClientRect());
          return r.every((x) => Math.abs(x.top + x.height / 2 - (r[0].top + r[0].height / 2)) < r[0].height / 2)
            ? 1
            : 2;
        });
      expect(await rangees('.v-apercu__outils > *')).toBe(1);
      expect(await rangees('.v-apercu__bas > .v-bouton')).toBe(1);
      const pageAffichee = d.getByTestId('page');
      expect(await pageAffichee.evaluate((e) => e.scrollWidth <= e.clientWidth)).toBe(true);
      await d.getByRole('button', { name: "Autres réglages d'affichage" }).click();
      await d.getByRole('radiogroup', { name: 'Orientation A4' }).waitFor();
      await capture(page, 'lisibilite-telephone-apercu-reglages');
      await d.getByRole('button', { name: 'Zoom arrière' }).click();
      await page.keyboard.press('Escape');
      await d.getByRole('radiogroup', { name: 'Orientation A4' }).waitFor({ state: 'detached' });
      await capture(page, 'lisibilite-telephone-apercu');
      await page.keyboard.press('Escape');
      await d.waitFor({ state: 'detached' });
    }
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('saisie et alertes (bureau)', () => {
  test("date modifiée sur place, nombre trop long refusé, double clic d'en-tête sans tri", async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'bureau');
    await configurer(page);
    await ecrireMagasin(page, 'ventes_factures', DONNEES.module1.fiches);
    await ouvrirModule(page, 'bureau', 'Ventes et facturation', 'Ventes');
    await page.locator('tbody tr.m-ligne').first().waitFor();

    // A double click on a heading targets it for alignment and leaves the sort as it was.
    const ordre = () => page.locator('tbody tr.m-ligne td:nth-child(2)').allInnerTexts();
    const avant = await ordre();
    await page.getByRole('button', { name: 'Client', exact: true }).dblclick();
    const barre = page.getByRole('toolbar', { name: 'Alignement et espacement des cellules du tableau' });
    await barre.getByText('En-tête · Client').waitFor();
    expect(await ordre()).toEqual(avant);
    await page.getByRole('button', { name: /^Numéro de vente \[Z-A\]$/ }).waitFor();
    await page.getByRole('button', { name: 'Alignement', exact: true }).click();
    await barre.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    const date = page.locator('#date_vente');
    await date.fill('20/11/2026');
    // Double click on the month, type 03: only the month changes, the caret stays after it.
    await date.dblclick({ position: { x: 38, y: 20 } });
    const selection = () => date.evaluate((el: HTMLInputElement) => [el.selectionStart, el.selectionEnd]);
    expect(await selection()).toEqual([3, 5]);
    await page.keyboard.type('03');
    await expect(date.inputValue()).resolves.toBe('20/03/2026');
    expect(await selection()).toEqual([5, 5]);
    // Backspace after the month removes one digit and nothing slides.
    await page.keyboard.press('Backspace');
    await expect(date.inputValue()).resolves.toBe('20/0/2026');
    await page.keyboard.type('4');
    await expect(date.inputValue()).resolves.toBe('20/04/2026');
    // Delete before the year, then a new first digit of the year.
    await date.evaluate((el: HTMLInputElement) => el.setSelectionRange(6, 6));
    await page.keyboard.press('Delete');
    await expect(date.inputValue()).resolves.toBe('20/04/026');
    await page.keyboard.type('2');
    await expect(date.inputValue()).resolves.toBe('20/04/2026');
    await capture(page, 'lisibilite-bureau-date-sur-place');

    // A number beyond what is exact is refused with a message under the field.
    const quantite = page.locator('#quantite');
    await quantite.fill('');
    await quantite.pressSequentially('99999999999999999999');
    await page.getByText(/15 chiffres/).waitFor();
    expect(await quantite.inputValue()).toBe('999999999999999');
    await capture(page, 'lisibilite-bureau-nombre-refuse');
    await page.locator('#prix_unitaire').fill('12500');
    const total = await page.locator('#montant_total').inputValue();
    expect(total).not.toMatch(/e\+?\d/i);
    expect(total).toMatch(/^[\d\s\u00a0]+ FCFA$/);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });

  test("l'anomalie du journal est une alerte ; le PDF de synthèse garde chaque montant sur une ligne", async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, 'bureau');
    await configurer(page);
    for (const d of Object.values(DONNEES)) await ecrireMagasin(page, d.table, d.fiches);
    await page.reload();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();

    // The synthesis report, saved as a PDF and read back.
    await page.getByRole('button', { name: 'Rapport PDF / Imprimer la synthèse' }).click();
    const d = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : Rapport de synthèse/ });
    await d.waitFor();
    const attendus = (await d.locator('.v-feuille tbody td').allTextContents())
      .join(' · ')
      .match(/-?\d{1,3}(?:[\s\u00a0\u202f]\d{3})*[\s\u00a0\u202f]FCFA/g)!
      .map((m) => m.replace(/[\s\u00a0\u202f]/g, ' '));
    expect(attendus.some((m) => m.length >= 'X 000 000 000 FCFA'.length)).toBe(true);
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      d.getByRole('button', { name: 'Enregistrer PDF' }).click(),
    ]);
    mkdirSync(DOSSIER_SORTIE, { recursive: true });
    const chemin = join(DOSSIER_SORTIE, 'lisibilite-synthese.pdf');
    await telechargement.saveAs(chemin);
    const lignes = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' })
      .split('\n')
      .map((l) => l.replace(/[\s\u00a0\u202f]+/g, ' '));
    for (const m of attendus)
      expect(
        lignes.some((l) => l.includes(m)),
        m,
      ).toBe(true);
    await capture(page, 'lisibilite-synthese-apercu');
    await page.keyboard.press('Escape');
    await d.waitFor({ state: 'detached' });

    // The journal: the all-clear is a success, a tampered entry an alert.
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: 'Audit', exact: true })
      .click();
    await page.getByRole('heading', { name: "Journal d'audit SHA-256", level: 2 }).waitFor();
    const verifier = page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" });
    await verifier.click();
    const intacte = page.getByText(/^Chaîne SHA-256 intacte/);
    await intacte.waitFor();
    expect(await intacte.getAttribute('role')).toBe('status');
    expect(await intacte.getAttribute('class')).toContain('v-message--succes');
    await page.evaluate(
      (base) =>
        new Promise<void>((ok) => {
          const r = indexedDB.open(base);
          r.onsuccess = () => {
            const tx = r.result.transaction('journal', 'readwrite');
            const q = tx.objectStore('journal').getAll();
            q.onsuccess = () => {
              const entrees = q.result as Record<string, unknown>[];
              tx.objectStore('journal').put({ ...entrees[0], details: 'modifié' });
            };
            tx.oncomplete = () => {
              r.result.close();
              ok();
            };
          };
        }),
      BASE_PAGE,
    );
    await verifier.click();
    const alerte = page.getByRole('alert').filter({ hasText: /^Anomalie détectée à l'index \d+\.$/ });
    await alerte.waitFor();
    expect(await alerte.getAttribute('class')).toContain('v-message--erreur');
    await capture(page, 'lisibilite-journal-anomalie');
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});
