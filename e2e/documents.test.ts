// The A4 viewer, printing, saving, the synthesis report and the journal screen in Chromium.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { DOSSIER_SORTIE, TAILLES, capture, lancerChromium, surveillerConsole, type Browser, type Page } from './outils';
import { servirPageDocuments } from './fixtures/documents-page.mjs';
import type { VestraDocuments } from './fixtures/documents-entree';

/** The test page: its modules on `window.vestra`, and what a test leaves there. */
type FenetreBanc = Window & { vestra: VestraDocuments; partages: number };

let navigateur: Browser;
let page: Page;
let erreurs: string[];
let serveur: { url: string; fermer: () => Promise<void> };

beforeAll(async () => {
  serveur = await servirPageDocuments();
  navigateur = await lancerChromium();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

beforeEach(async () => {
  await page?.context().close();
  const contexte = await navigateur.newContext({ viewport: TAILLES.bureau, acceptDownloads: true });
  page = await contexte.newPage();
  erreurs = surveillerConsole(page);
  await page.goto(serveur.url);
  await page.waitForFunction(() => document.title === 'pret');
});

/** Opens the list document of `n` sales through the module screen's action. */
async function ouvrirListe(n: number): Promise<void> {
  await page.evaluate((n) => {
    const v = (window as unknown as FenetreBanc).vestra;
    const m = v.moduleParId('module1');
    const fiches = Array.from({ length: n }, (_, i) =>
      v.evaluerCalcules(m, {
        id: `v${i}`,
        numero: `VTE-2026-${String(i + 1).padStart(4, '0')}`,
        date_vente: '01/12/2026',
        client_nom: 'Dépôt Ngoma',
        designation: 'Kit B',
        quantite: 2,
        prix_unitaire: 5000,
        montant_verse: 4000,
        statut: 'Actif',
      }),
    );
    v.ouvrirDocumentModule({ module: m, genre: 'liste', fiches, devise: 'FCFA', structure: v.STRUCTURE_DEFAUT });
  }, n);
  await page.getByRole('dialog', { name: 'Visualiseur PDF A4 : État — Ventes et facturation' }).waitFor();
}

const dialogue = () => page.getByRole('dialog');
const texteDe = (testId: string) => dialogue().getByTestId(testId).textContent();

describe('A4 viewer', () => {
  it('pages a 40-row list, keeps the totals on the last page and bounds the zoom', async () => {
    await ouvrirListe(40);
    const orientation = dialogue().getByRole('radiogroup', { name: 'Orientation A4' });
    expect(await orientation.getByRole('radio', { name: 'Paysage' }).getAttribute('aria-checked')).toBe('true');
    expect(await texteDe('page')).toBe('Page 1 sur 4');
    await orientation.getByRole('radio', { name: 'Portrait' }).click();
    expect(await texteDe('page')).toBe('Page 1 sur 3');
    const precedent = dialogue().getByRole('button', { name: 'Préc.' });
    const suivant = dialogue().getByRole('button', { name: 'Suiv.' });
    expect(await precedent.isDisabled()).toBe(true);
    expect(await dialogue().locator('.v-feuille tbody tr').count()).toBe(18);
    expect(await dialogue().getByText('TOTAL (40)').count()).toBe(0);
    await capture(page, 'documents-apercu-liste-page1');
    await suivant.click();
    await suivant.click();
    expect(await texteDe('page')).toBe('Page 3 sur 3');
    expect(await suivant.isDisabled()).toBe(true);
    expect(await dialogue().locator('.v-feuille tbody tr').count()).toBe(5);
    expect(await dialogue().getByText('TOTAL (40)').count()).toBe(1);
    expect(await dialogue().locator('.v-feuille__pied').textContent()).toContain('A4 Portrait · Page 3 sur 3');

    // Fit to width on a wide window never enlarges beyond 100 %.
    expect(await texteDe('zoom')).toBe('100 %');
    const zoomArriere = dialogue().getByRole('button', { name: 'Zoom arrière' });
    for (let i = 0; i < 10; i++) await zoomArriere.click();
    expect(await texteDe('zoom')).toBe('20 %');
    const zoomAvant = dialogue().getByRole('button', { name: 'Zoom avant' });
    for (let i = 0; i < 20; i++) await zoomAvant.click();
    expect(await texteDe('zoom')).toBe('200 %');
    await dialogue().getByRole('button', { name: 'Page', exact: true }).click();
    const page1 = Number((await texteDe('zoom'))!.replace(/\D/g, ''));
    expect(page1).toBeLessThan(100);
    expect(page1).toBeGreaterThan(20);
    // Full screen takes the whole window and fits the page again to the larger room.
    const boite = async () => (await dialogue().boundingBox())!;
    const avant = await boite();
    await dialogue().getByRole('button', { name: 'Plein écran' }).click();
    await expect.poll(async () => (await boite()).height).toBe(TAILLES.bureau.height);
    expect((await boite()).width).toBe(TAILLES.bureau.width);
    await expect.poll(async () => Number((await texteDe('zoom'))!.replace(/\D/g, ''))).toBeGreaterThanOrEqual(page1);
    await dialogue().getByRole('button', { name: 'Réduire' }).click();
    await expect.poll(async () => (await boite()).height).toBe(avant.height);
    await page.setViewportSize(TAILLES.telephone);
    await dialogue().getByRole('button', { name: 'Largeur' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="zoom"]')?.textContent !== '100 %');
    expect(Number((await texteDe('zoom'))!.replace(/\D/g, ''))).toBeLessThan(50);
    await capture(page, 'documents-apercu-telephone');
    expect(erreurs).toEqual([]);
  });

  it('remembers the list orientation across openings until it is reset', async () => {
    await ouvrirListe(3);
    await dialogue().getByRole('radio', { name: 'Portrait' }).click();
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    await ouvrirListe(3);
    expect(await dialogue().getByRole('radio', { name: 'Portrait' }).getAttribute('aria-checked')).toBe('true');
    await dialogue().getByRole('button', { name: 'Fermer le visualiseur documentaire' }).click();
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('vestra-doc-orientation-v1')!).liste)).toBe(
      'portrait',
    );
    await page.evaluate(() => (window as unknown as FenetreBanc).vestra.reinitialiserOrientations());
    await ouvrirListe(3);
    expect(await dialogue().getByRole('radio', { name: 'Paysage' }).getAttribute('aria-checked')).toBe('true');
  });

  it('closes the "⋯" menu before the viewer on Escape', async () => {
    await ouvrirListe(2);
    await dialogue().getByRole('button', { name: 'Autres options PDF' }).click();
    await dialogue().getByRole('menuitem', { name: 'Ouvrir dans lecteur externe' }).waitFor();
    await page.keyboard.press('Escape');
    expect(await dialogue().getByRole('menuitem').count()).toBe(0);
    expect(await page.getByRole('dialog').count()).toBe(1);
    await dialogue().getByRole('button', { name: "Retour à l'écran précédent" }).click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
  });

  it('saves the PDF as a browser download when there is no host bridge', async () => {
    const charges = () =>
      page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()!));
    await ouvrirListe(40);
    // Nothing of the writer or its fonts is fetched before the first PDF.
    expect((await charges()).filter((n) => /pdf|vfs_fonts/.test(n))).toEqual([]);
    await dialogue().getByRole('radio', { name: 'Portrait' }).click();
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      dialogue().getByRole('button', { name: 'Enregistrer PDF' }).click(),
    ]);
    expect(telechargement.suggestedFilename()).toMatch(/^module1-portrait-\d{13}\.pdf$/);
    mkdirSync(DOSSIER_SORTIE, { recursive: true });
    const chemin = join(DOSSIER_SORTIE, 'documents-telechargement.pdf');
    await telechargement.saveAs(chemin);
    const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
    expect(texte).toContain('ÉTAT — VENTES ET FACTURATION');
    expect(texte).toContain('TOTAL (40)');
    // Laid out by the worker: the main thread never loaded the writer.
    const apres = await charges();
    expect(apres.filter((n) => /^pdf\.worker-.*\.js$/.test(n))).toHaveLength(1);
    expect(apres.filter((n) => /^(pdfmake|vfs_fonts)-/.test(n))).toEqual([]);
    await expect
      .poll(() => dialogue().getByRole('status').textContent(), { timeout: 20000 })
      .toMatch(/^Fichier « module1-portrait-\d{13}\.pdf » téléchargé\. \(Portrait \(A4 vertical\)\)$/);
    expect(erreurs).toEqual([]);
  });

  it.each([
    ['GIF', 'data:image/gif;base64,R0lGODlhAQABAIAAAB0/kf///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7'],
    [
      'SVG',
      `data:image/svg+xml;base64,${Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#1D3F91"/></svg>').toString('base64')}`,
    ],
  ])('keeps a %s logo in the PDF by redrawing it as PNG', async (format, logo) => {
    const base64 = await page.evaluate(async (logo) => {
      const v = (window as unknown as FenetreBanc).vestra;
      const doc = v.ficheVierge(
        v.moduleParId('module1'),
        { ...v.STRUCTURE_DEFAUT, afficherLogo: true, logoDataUrl: logo },
        'portrait',
      );
      return v.genererPdf(doc);
    }, logo);
    mkdirSync(DOSSIER_SORTIE, { recursive: true });
    const chemin = join(DOSSIER_SORTIE, `documents-logo-${format}.pdf`);
    writeFileSync(chemin, Buffer.from(base64, 'base64'));
    const images = execFileSync('pdfimages', ['-list', chemin], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .slice(2)
      .map((l) => l.trim().split(/\s+/))
      .filter((c) => c[2] === 'image');
    expect(images.map((c) => [c[3], c[4]])).toEqual([format === 'GIF' ? ['1', '1'] : ['40', '20']]);
  });

  it('renders on the main thread when the worker cannot be loaded', async () => {
    await page.route(/pdf\.worker-[^/]*\.js$/, (r) => r.abort());
    await ouvrirListe(3);
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      dialogue().getByRole('button', { name: 'Enregistrer PDF' }).click(),
    ]);
    const chemin = join(DOSSIER_SORTIE, 'documents-sans-worker.pdf');
    await telechargement.saveAs(chemin);
    expect(execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' })).toContain('TOTAL (3)');
    const charges = await page.evaluate(() =>
      performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()!),
    );
    expect(charges.some((n) => /^pdfmake-.*\.js$/.test(n))).toBe(true);
    expect(charges.some((n) => /^vfs_fonts-.*\.js$/.test(n))).toBe(true);
  });

  it("shares a list as a PDF ready to hand over, and a single record through the screen's own share", async () => {
    await ouvrirListe(2);
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      dialogue().getByRole('button', { name: 'Partager' }).click(),
    ]);
    expect(telechargement.suggestedFilename()).toBe('module1-landscape.pdf');
    await expect
      .poll(() => dialogue().getByRole('status').textContent())
      .toBe('Fichier prêt à partager : module1-landscape.pdf');
    await page.keyboard.press('Escape');
    await page.evaluate(() => {
      const v = (window as unknown as FenetreBanc).vestra;
      const m = v.moduleParId('module1');
      (window as unknown as FenetreBanc).partages = 0;
      v.ouvrirDocumentModule({
        module: m,
        genre: 'fiche',
        fiches: [{ id: 'x', numero: 'VTE-1', quantite: 1, prix_unitaire: 225000, montant_total: 225000 }],
        devise: 'FCFA',
        structure: v.STRUCTURE_DEFAUT,
        partager: () => {
          (window as unknown as FenetreBanc).partages++;
          return 'Résumé WhatsApp ouvert.';
        },
      });
    });
    await dialogue().getByRole('button', { name: 'Partager' }).click();
    await expect.poll(() => dialogue().getByRole('status').textContent()).toBe('Résumé WhatsApp ouvert.');
    expect(await page.evaluate(() => (window as unknown as FenetreBanc).partages)).toBe(1);
    expect(await dialogue().locator('.v-feuille__lettres').textContent()).toBe(
      'Arrêté le présent document à la somme de : Deux cent vingt-cinq mille francs CFA.',
    );
    await capture(page, 'documents-apercu-fiche-vente');
  });

  it('prints at once through a hidden frame holding the escaped page', async () => {
    const message = page.evaluate(() => {
      const v = (window as unknown as FenetreBanc).vestra;
      const m = v.moduleParId('module2');
      return v.imprimerDocumentModule({
        module: m,
        genre: 'selection',
        fiches: [{ id: 'c1', code_client: 'CLI-1', nom_complet: '<b>Okemba</b>' }],
        devise: 'FCFA',
        structure: v.STRUCTURE_DEFAUT,
      });
    });
    const cadre = page.locator('iframe[data-impression-vestra]');
    await cadre.waitFor({ state: 'attached' });
    expect(await cadre.getAttribute('data-impression-vestra')).toBe('landscape');
    expect(await cadre.getAttribute('sandbox')).toBe('allow-same-origin allow-modals');
    const srcdoc = (await cadre.getAttribute('srcdoc'))!;
    expect(srcdoc).toContain('&lt;b&gt;Okemba&lt;/b&gt;');
    expect(srcdoc).toContain('Clients et répertoire — Sélection (1)');
    expect(await message).toBe("Aperçu d'impression A4 envoyé vers l'imprimante. (Paysage (A4 horizontal))");
    await expect.poll(() => page.locator('iframe[data-impression-vestra]').count(), { timeout: 6000 }).toBe(0);
  });
});

describe('synthesis report', () => {
  it('counts every module, samples included, and computes indicators without samples once real records exist', async () => {
    await page.evaluate(async () => {
      const v = (window as unknown as FenetreBanc).vestra;
      await v.genererExemples('proprietaire');
      await v.enregistrerFiche(
        'ventes_factures',
        v.evaluerCalcules(v.moduleParId('module1'), {
          numero: 'VTE-REEL',
          quantite: 1,
          prix_unitaire: 1000,
          montant_verse: 0,
          statut: 'Actif',
        }),
        'proprietaire',
      );
      await v.enregistrerFiche('clients_repertoire', { nom_complet: 'Formation' }, 'proprietaire', true);
      await v.ouvrirRapportSynthese({
        identite: { ...v.STRUCTURE_DEFAUT, nomOrganisme: 'Boutique Éden' },
        modeSecondaire: false,
      });
    });
    const d = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : Rapport de synthèse — Boutique Éden' });
    await d.waitFor();
    // Amounts are drawn with no-break spaces; the texts compared here use ordinary ones.
    const lignes = (await d.locator('.v-feuille tbody tr').allTextContents()).map((l) => l.replace(/\u00a0/g, ' '));
    expect(lignes).toHaveLength(6);
    expect(lignes[0]).toContain('Ventes et facturation');
    expect(lignes[0]).toContain(
      '4Total montant total : 1 000 FCFA · Reste à recouvrer : 1 000 FCFA · Ventes (Actif) : 1 · Total ventes : 1',
    );
    expect(lignes[1]).toContain('3Clients (Actif) : 3 · Total clients : 3');
    expect(lignes[5]).toBe('TOTAL GÉNÉRAL16');
    expect(await d.locator('.v-feuille__boite').allTextContents()).toEqual([
      'Entreprise / StructureBoutique Éden',
      'AppareilLocal',
      'Total enregistrements16 dossier(s)',
    ]);
    expect(await d.locator('.v-feuille__droite').textContent()).toContain('Réf. : SYN-ORV');
    expect(await d.getByRole('radio', { name: 'Portrait' }).getAttribute('aria-checked')).toBe('true');
    await capture(page, 'documents-rapport-synthese');
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      d.getByRole('button', { name: 'Enregistrer PDF' }).click(),
    ]);
    expect(telechargement.suggestedFilename()).toBe('Synthese-orv-portrait.pdf');
  });
});

describe('journal screen', () => {
  async function monter(): Promise<void> {
    await page.evaluate(() => (window as unknown as FenetreBanc).vestra.monterJournal());
    await page.getByRole('heading', { name: "Journal d'audit SHA-256" }).waitFor();
  }

  it('offers no document while the journal is empty', async () => {
    await monter();
    await page.getByText('Aucune entrée dans le journal.').waitFor();
    expect(await page.getByRole('button', { name: 'Aperçu & PDF A4' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Imprimer' }).isDisabled()).toBe(true);
  });

  it('shows the 80 newest entries, verifies the whole chain, then finds the tampered entry', async () => {
    await page.evaluate(async () => {
      const v = (window as unknown as FenetreBanc).vestra;
      for (let i = 0; i < 85; i++) await v.ajouterJournal('awa', 'CREATION', `ventes_factures:${i}`, `n=${i}`);
    });
    await monter();
    const lignes = page.locator('.v-journal tbody tr');
    await expect.poll(() => lignes.count()).toBe(80);
    expect(await lignes.first().locator('td').nth(3).textContent()).toBe('ventes_factures:84');
    expect(await lignes.first().locator('td').first().textContent()).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
    const verifier = page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" });
    await verifier.click();
    await page.getByText('Chaîne SHA-256 intacte (85 entrées).').waitFor();

    // Someone edits one stored entry behind the application's back.
    await page.evaluate(async () => {
      const v = (window as unknown as FenetreBanc).vestra;
      const entrees = await v.lireJournal();
      const cible = entrees[10];
      await v.ecrireObjet('journal', { ...cible, details: 'n=999' });
    });
    await verifier.click();
    await page.getByText("Anomalie détectée à l'index 10.").waitFor();

    // The verdict stays when the screen is left and opened again, and titles the document.
    await monter();
    await page.getByText("Anomalie détectée à l'index 10.").waitFor();
    await page.getByRole('button', { name: 'Aperçu & PDF A4' }).click();
    const d = page.getByRole('dialog', { name: "Visualiseur PDF A4 : Journal d'audit chaîné SHA-256" });
    await d.waitFor();
    expect(await d.locator('.v-feuille__sous').textContent()).toBe("Anomalie détectée à l'index 10.");
    expect(await d.getByRole('radio', { name: 'Paysage' }).getAttribute('aria-checked')).toBe('true');
    expect(await d.locator('.v-feuille thead th').allTextContents()).toEqual([
      'Horodatage UTC',
      'Utilisateur',
      'Action',
      'Cible',
      'Empreinte SHA-256',
    ]);
    await capture(page, 'documents-journal-apercu');
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      d.getByRole('button', { name: 'Enregistrer PDF' }).click(),
    ]);
    expect(telechargement.suggestedFilename()).toBe('Journal-Audit-SHA256-orv-landscape.pdf');
  });

  it('copies a full digest and says so for a moment', async () => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: serveur.url });
    await page.evaluate(() => (window as unknown as FenetreBanc).vestra.ajouterJournal('awa', 'CREATION', 'x', 'y'));
    await monter();
    const bouton = page.locator('.v-journal__empreinte').first();
    await bouton.waitFor();
    const titre = (await bouton.getAttribute('title'))!;
    const complete = titre.replace("Copier l'empreinte intégrale : ", '');
    expect(complete).toMatch(/^[0-9a-f]{64}$/);
    expect(await bouton.textContent()).toBe(complete.slice(0, 10));
    await bouton.click();
    await expect.poll(() => bouton.textContent()).toBe('Copié');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(complete);
    await expect.poll(() => bouton.textContent(), { timeout: 4000 }).toBe(complete.slice(0, 10));
    await capture(page, 'documents-journal-ecran');
  });
});
