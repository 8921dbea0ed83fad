// Training, help and about in a real Chromium: a learner practises, fails then passes
// a module and reads its certificate back from the downloaded PDF, passes all five and
// opens the diploma; a second learner on the same device starts with nothing; the help
// tabs, the user guide and the about screen at phone, tablet and desktop sizes.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MODULES } from '../app/donnees/catalogue';
import { questionsEvaluation } from '../app/formation/questions';
import {
  DOSSIER_SORTIE,
  TAILLES,
  capture,
  lancerChromium,
  ouvrirPage,
  servirCopieDist,
  type Browser,
  type BrowserContext,
  type Page,
} from './outils';

type Taille = keyof typeof TAILLES;

let navigateur: Browser;
let serveur: { url: string; fermer: () => Promise<void> };
const dossier = mkdtempSync(join(tmpdir(), 'vestra-formation-'));

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirCopieDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

async function installer(page: Page, nomComplet: string): Promise<void> {
  await page.goto(serveur.url);
  await page.getByLabel('Identifiant du Propriétaire *').fill('patron');
  await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('246810');
  await page.getByRole('button', { name: 'Configurer ma structure' }).click();
  await page.getByLabel('Nom complet du signataire').fill(nomComplet);
  await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
  await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
}

/** Opens a screen from the side bar, or from the phone's main drawer (whatever the screen's bars). */
async function ouvrir(page: Page, taille: Taille, entree: string): Promise<void> {
  if (taille === 'telephone') {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    const tiroir = page.getByRole('navigation', { name: 'Menu principal' });
    await tiroir.getByRole('button', { name: entree === 'Aide' ? 'Aide interactive' : entree, exact: true }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: entree }).click();
  }
}

const carte = (page: Page, nom: string) => page.getByRole('region', { name: nom, exact: true });
const info = (page: Page) => page.locator('.f-info > span');
const progression = (page: Page) => page.getByTestId('progression');

/** Answers the open evaluation with its first `justes` questions right, then marks it. */
async function repondre(page: Page, moduleId: string, justes: number): Promise<void> {
  const module = MODULES.find((m) => m.id === moduleId)!;
  const dialogue = page.getByRole('dialog', { name: `Évaluation vérifiée — ${module.nom} (notée sur 20)` });
  const questions = questionsEvaluation(module);
  for (const [i, q] of questions.entries()) {
    const choix = i < justes ? q.bonne : (q.bonne + 1) % 3;
    await dialogue
      .getByRole('group', { name: `Question ${i + 1}/5 — ${q.enonce}` })
      .getByLabel(q.options[choix], { exact: true })
      .check();
  }
  await dialogue.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
  await dialogue.waitFor({ state: 'detached' });
}

async function evaluer(page: Page, moduleId: string, justes: number): Promise<void> {
  const module = MODULES.find((m) => m.id === moduleId)!;
  await carte(page, module.nom).getByRole('button', { name: "Passer l'évaluation (/20)" }).click();
  await repondre(page, moduleId, justes);
}

/** Saves the PDF of the open viewer and answers its file name and text. */
async function enregistrerPdf(page: Page, visionneuse: string, nom: string) {
  const dialogue = page.getByRole('dialog', { name: `Visualiseur PDF A4 : ${visionneuse}` });
  const [telechargement] = await Promise.all([
    page.waitForEvent('download'),
    dialogue.getByRole('button', { name: 'Enregistrer PDF' }).click(),
  ]);
  const chemin = join(dossier, nom);
  await telechargement.saveAs(chemin);
  const texte = execFileSync('pdftotext', [chemin, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
  const infos = execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
  return { nom: telechargement.suggestedFilename(), texte, infos, chemin, dialogue };
}

/** The whole screen from its top, so the sticky bars stay where they belong. */
async function captureEcran(page: Page, nom: string): Promise<void> {
  await page.evaluate(() => window.scrollTo(0, 0));
  await capture(page, nom, true);
}

function rendre(chemin: string, nom: string): void {
  mkdirSync(DOSSIER_SORTIE, { recursive: true });
  execFileSync('pdftoppm', ['-png', '-r', '60', chemin, join(DOSSIER_SORTIE, nom)]);
}

describe('training', () => {
  let contexte: BrowserContext;
  let page: Page;
  let erreurs: string[];

  beforeAll(async () => {
    ({ contexte, page, erreurs } = await ouvrirPage(navigateur, 'bureau'));
    await installer(page, 'Awa Mabiala');
  });
  afterAll(() => contexte?.close());

  it('practises in training mode, then the card counts the training record', async () => {
    await ouvrir(page, 'bureau', 'Formation');
    await page.getByRole('heading', { name: 'Formation officielle — VESTRA Orvalis' }).waitFor();
    expect(await progression(page).textContent()).toBe(
      'Apprenant : Awa Mabiala · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).',
    );
    const ventes = carte(page, 'Ventes et facturation');
    expect(await ventes.textContent()).toContain("Fiches d'entraînement créées : 0 · Note : À évaluer");
    expect(await ventes.locator('.f-badge').textContent()).toBe('À commencer');

    await ventes.getByRole('button', { name: "S'entraîner en mode formation" }).click();
    await page.getByText('Mode formation — Données fictives isolées').waitFor();
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    await page.locator('#client_nom').fill('Client fictif');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByRole('heading', { name: 'Ventes et facturation', level: 2 }).waitFor();
    await page.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
    await page.getByText('Mode formation — Données fictives isolées').waitFor({ state: 'detached' });

    await ouvrir(page, 'bureau', 'Formation');
    await expect
      .poll(() => carte(page, 'Ventes et facturation').textContent())
      .toContain("Fiches d'entraînement créées : 1 ·");
    // Practice never shows in the real counts.
    await ouvrir(page, 'bureau', 'Accueil');
    expect(await page.getByTestId('total').textContent()).toBe('0');
    await ouvrir(page, 'bureau', 'Formation');
  });

  it('refuses an incomplete evaluation; a failure then a pass unlock the certificate, a later failure keeps 16', async () => {
    const ventes = carte(page, 'Ventes et facturation');
    await ventes.getByRole('button', { name: "Passer l'évaluation (/20)" }).click();
    // The first evaluation asks the name the certificates will carry, proposing the account's.
    const nom = page.getByRole('dialog', { name: 'Votre nom sur les certificats' });
    const saisie = nom.getByLabel("Nom et prénom de l'apprenant *");
    expect(await saisie.inputValue()).toBe('Awa Mabiala');
    await saisie.fill('Awa Mabiala Nkounkou');
    await capture(page, 'formation-nom-apprenant-bureau');
    await nom.getByRole('button', { name: 'Enregistrer et continuer' }).click();
    await nom.waitFor({ state: 'detached' });
    expect(await progression(page).textContent()).toContain('Apprenant : Awa Mabiala Nkounkou ·');
    const dialogue = page.getByRole('dialog', { name: 'Évaluation vérifiée — Ventes et facturation (notée sur 20)' });
    await dialogue.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
    expect(await dialogue.getByRole('alert').textContent()).toBe(
      "Répondez à l'ensemble des 5 questions avant de valider votre évaluation.",
    );
    await capture(page, 'formation-evaluation-bureau');
    await repondre(page, 'module1', 3);
    expect(await info(page).textContent()).toBe(
      'Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le sujet ou le guide et réessayez.',
    );
    expect(await ventes.locator('.f-badge').textContent()).toBe('À reprendre');
    expect(await ventes.getByRole('button', { name: 'Certificat officiel' }).count()).toBe(0);

    await evaluer(page, 'module1', 4);
    expect(await info(page).textContent()).toBe(
      'Évaluation réussie pour « Ventes et facturation » : 16/20 (4/5 bonnes réponses). Certificat et corrigé officiels débloqués !',
    );
    await evaluer(page, 'module1', 0);
    expect(await ventes.textContent()).toContain('Note : 16/20');
    expect(await ventes.locator('.f-badge').textContent()).toBe('Réussi');
    expect(await progression(page).textContent()).toContain('Progression : 1 module(s) réussi(s) sur 5');
    await captureEcran(page, 'formation-reussite-bureau');
  });

  it('issues the certificate as a PDF, in portrait then landscape', async () => {
    await carte(page, 'Ventes et facturation').getByRole('button', { name: 'Certificat officiel' }).click();
    const titre = 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE';
    await page.getByRole('dialog', { name: `Visualiseur PDF A4 : ${titre}` }).waitFor();
    await capture(page, 'formation-certificat-apercu-bureau');
    const portrait = await enregistrerPdf(page, titre, 'certificat-portrait.pdf');
    expect(portrait.nom).toMatch(/^Certificat-VESTRA-CERT-ORV-MODULE1-\d{4}\.pdf$/);
    expect(portrait.texte).toContain('Décerné à Awa Mabiala Nkounkou');
    expect(portrait.texte).toContain('le module « Ventes et facturation »');
    expect(portrait.texte).toContain('avec la note vérifiée de 16/20 (seuil requis : 14/20)');
    expect(portrait.infos).toMatch(/Pages:\s+1\n/);
    expect(portrait.infos).toMatch(/Page size:\s+595\.2\d* x 841\.8\d* pts/);
    await expect
      .poll(() => portrait.dialogue.getByRole('status').textContent())
      .toBe(`Fichier « ${portrait.nom} » téléchargé.`);
    rendre(portrait.chemin, 'formation-certificat-e2e');

    await portrait.dialogue.getByRole('radio', { name: 'Paysage' }).click();
    await capture(page, 'formation-certificat-apercu-paysage-bureau');
    const paysage = await enregistrerPdf(page, titre, 'certificat-paysage.pdf');
    expect(paysage.nom).toBe(portrait.nom);
    expect(paysage.infos).toMatch(/Page size:\s+841\.8\d* x 595\.2\d* pts/);
    await portrait.dialogue.getByRole('button', { name: 'Fermer le visualiseur documentaire' }).click();
    await portrait.dialogue.waitFor({ state: 'detached' });
  });

  it('prints the answer key of a passed module with the learner and the right answers', async () => {
    await carte(page, 'Ventes et facturation').getByRole('button', { name: 'Corrigé PDF' }).click();
    const cle = await enregistrerPdf(page, "Corrigé officiel d'évaluation — Ventes et facturation", 'corrige.pdf');
    expect(cle.nom).toBe('corrige-module1-orv.pdf');
    expect(cle.texte).toContain('Apprenant : Awa Mabiala Nkounkou · Module évalué : Ventes et facturation');
    expect(cle.texte).toContain('Note validée : 16/20');
    expect(cle.texte).toContain('Bonne réponse : Facture de vente A4');
    await cle.dialogue.getByRole('button', { name: 'Fermer le visualiseur documentaire' }).click();
  });

  it('passing the five modules shows the diploma card and its PDF', async () => {
    expect(await page.getByRole('region', { name: 'Diplôme officiel VESTRA' }).count()).toBe(0);
    for (const m of MODULES.slice(1)) await evaluer(page, m.id, 5);
    expect(await progression(page).textContent()).toContain('Progression : 5 module(s) réussi(s) sur 5');
    const diplome = page.getByRole('region', { name: 'Diplôme officiel VESTRA' });
    expect(await diplome.textContent()).toContain('Tous les 5 modules ont atteint le seuil de 14/20.');
    await captureEcran(page, 'formation-diplome-bureau');
    await diplome.getByRole('button', { name: 'Ouvrir le diplôme officiel VESTRA' }).click();
    const pdf = await enregistrerPdf(page, 'DIPLÔME OFFICIEL VESTRA DE FIN DE FORMATION', 'diplome.pdf');
    expect(pdf.nom).toMatch(/^Diplome-VESTRA-DIPL-ORV-\d{4}\.pdf$/);
    expect(pdf.texte).toContain('Décerné à Awa Mabiala Nkounkou');
    expect(pdf.texte).toContain("l'ensemble des 5 modules de la formation officielle");
    rendre(pdf.chemin, 'formation-diplome-e2e');
    // The shell's back action closes the viewer before leaving the screen.
    await page.keyboard.press('Escape');
    await pdf.dialogue.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Formation officielle — VESTRA Orvalis' }).waitFor();
  });

  it('a second learner on the same device starts with no results', async () => {
    await ouvrir(page, 'bureau', 'Équipe');
    await page.getByLabel('Nom du collaborateur *').fill('Jean Okemba');
    await page.getByRole('radio', { name: /^Gestionnaire / }).check();
    await page.getByText('Options facultatives (WhatsApp ou identifiants initiaux personnalisés)').click();
    await page.getByLabel('Identifiant initial').fill('jean');
    await page.getByLabel('PIN initial (6 chiffres)').fill('135790');
    await page.getByLabel('Mot de passe initial').fill('initial-123');
    await page.getByRole('button', { name: 'Inviter un collaborateur' }).click();
    await page.getByText(/^Collaborateur créé/).waitFor();
    // A page opened on this computer's own address: phones could not open the link, so no QR code.
    expect(await page.getByTestId('sans-reseau').isVisible()).toBe(true);
    expect(await page.getByRole('img', { name: /^QR Code invitation / }).count()).toBe(0);

    await page.getByRole('button', { name: 'Verrouiller la session' }).click();
    await page.getByLabel('Compte *').selectOption('jean');
    await page.getByLabel('Code PIN (6 chiffres) *').fill('135790');
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();

    await ouvrir(page, 'bureau', 'Formation');
    await expect
      .poll(() => progression(page).textContent())
      .toBe('Apprenant : Jean Okemba · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).');
    expect(await page.locator('.f-badge').allTextContents()).toEqual(Array(5).fill('À commencer'));
    expect(await page.getByRole('region', { name: 'Diplôme officiel VESTRA' }).count()).toBe(0);
    // Training records count whoever made them.
    await expect
      .poll(() => carte(page, 'Ventes et facturation').textContent())
      .toContain("Fiches d'entraînement créées : 1 ·");
    expect(erreurs).toEqual([]);
  });
});

describe.each<Taille>(['telephone', 'tablette', 'bureau'])('help and about at %s size', (taille) => {
  it('help tabs, the user guide, about and the training screen fit the width', async () => {
    const { contexte, page, erreurs } = await ouvrirPage(navigateur, taille);
    await installer(page, 'Awa Mabiala');
    const debordement = () =>
      page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);

    await ouvrir(page, taille, 'Aide');
    await page.getByRole('heading', { name: 'Aide interactive hors ligne — VESTRA Orvalis' }).waitFor();
    const onglets = page.getByRole('tablist', { name: "Rubriques de l'aide" });
    expect(await onglets.getByRole('tab').allTextContents()).toEqual([
      'Prise en main',
      ...MODULES.map((m) => m.nomCourt),
    ]);
    expect(await page.locator('.f-cartes > li h3').allTextContents()).toEqual([
      '1Travail 100 % hors ligne et données locales',
      '2Mises à jour ponctuelles et journal des nouveautés',
      '3Sauvegardes chiffrées et sécurité',
    ]);
    expect(await page.getByRole('button', { name: 'Ouvrir Mises à jour & Nouveautés' }).count()).toBe(1);
    // The maker's file holds stand-in contacts: none is shown as an official one.
    expect(await page.locator('.f-entete').textContent()).not.toContain('WhatsApp');
    expect(await debordement()).toBeLessThanOrEqual(0);
    await captureEcran(page, `aide-${taille}`);

    await onglets.getByRole('tab', { name: 'Stocks' }).click();
    const panneau = page.getByRole('tabpanel');
    await panneau.getByRole('heading', { name: 'Module : Stocks et articles' }).waitFor();
    expect(await panneau.locator('ol li').nth(1).textContent()).toBe(
      "Renseignez les champs obligatoires : Référence, Désignation de l'article, Catégorie, Quantité en stock.",
    );
    expect(await debordement()).toBeLessThanOrEqual(0);
    await captureEcran(page, `aide-stocks-${taille}`);

    await page.getByRole('button', { name: 'Guide PDF / Imprimer' }).click();
    const guide = await enregistrerPdf(page, "Guide d'utilisation hors ligne — VESTRA Orvalis", `guide-${taille}.pdf`);
    expect(guide.nom).toBe('Guide-Aide-orv.pdf');
    expect(guide.texte).toContain('Module : Dépenses et rapports (Dépenses et rapports)');
    await guide.dialogue.getByRole('button', { name: 'Fermer le visualiseur documentaire' }).click();
    await guide.dialogue.waitFor({ state: 'detached' });

    await panneau.getByRole('button', { name: 'Ouvrir Stocks et articles' }).click();
    await page.getByRole('heading', { name: 'Stocks et articles', level: 2 }).waitFor();

    await ouvrir(page, taille, 'À propos');
    await page.getByRole('heading', { name: 'À propos — VESTRA Orvalis' }).waitFor();
    expect(await page.getByText('Version publique 2.2.0', { exact: true }).count()).toBe(1);
    expect(await page.getByRole('button', { name: 'Mises à jour & Nouveautés' }).count()).toBe(1);
    expect(await page.getByText(/Assistance officielle|Portail officiel|vestra\.example|060000000/).count()).toBe(0);
    expect(await debordement()).toBeLessThanOrEqual(0);
    await captureEcran(page, `apropos-${taille}`);

    await ouvrir(page, taille, 'Formation');
    await page.getByRole('heading', { name: 'Formation officielle — VESTRA Orvalis' }).waitFor();
    expect(await debordement()).toBeLessThanOrEqual(0);
    await captureEcran(page, `formation-${taille}`);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});
