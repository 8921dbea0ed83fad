// Every screen at phone, tablet and desktop sizes with extreme data: 20 000 sales, amounts
// in the billions, long business, client and collaborator names, a running team server
// with a join request. Fails on any label, button, card title or tab whose text is cut
// (clipped, ellipsis, spilling out of its box, a choice list narrower than its choice), on
// a frame that scrolls sideways where nothing should, and on any screen wider than the window.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { MODULES } from '../app/donnees/catalogue';
import { questionsEvaluation } from '../app/formation/questions';
import {
  BASE_PAGE,
  TAILLES,
  capture,
  creerProprietaire,
  ecrireMagasin,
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

beforeAll(async () => {
  navigateur = await lancerChromium();
  serveur = await servirCopieDist();
});

afterAll(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

const ORGANISME = 'Établissements Ngoma Distribution, Import-Export et Services Généraux de Pointe-Noire SARL';
const COLLABORATRICE = 'Marie-Joséphine Mabiala-Nkounkou Bouanga de la Comba';
const VENTES = 20000;

/**
 * A stand-in for the desktop window's command bridge: a team server that runs on a LAN
 * address and lists the sessions and requests the test puts in `window.__essaiEquipe`.
 * Nothing is ever sent to that address.
 */
function pontEssai(): void {
  const etat = {
    actif: false,
    ip: '192.168.1.20',
    port: 47820,
    url_base: '',
    revision: 1,
  };
  const equipe = { sessions: [] as unknown[], demandes: [] as unknown[], consommer: '', sons: 0 };
  // Counts the tones the page plays.
  const demarrer = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (this: OscillatorNode, ...a: Parameters<typeof demarrer>) {
    equipe.sons++;
    return demarrer.apply(this, a);
  };
  let invitations: { code: string; statut: string }[] = [];
  const lireInvitations = (args: Record<string, unknown> | undefined) => {
    try {
      const snapshot = JSON.parse(String(args?.snapshotJson ?? '{}')) as { invitations?: typeof invitations };
      if (Array.isArray(snapshot.invitations)) invitations = snapshot.invitations;
    } catch {
      /* kept as it was */
    }
  };
  (window as unknown as { __essaiEquipe: typeof equipe }).__essaiEquipe = equipe;
  const reponse = () => ({ ...etat, sessions: equipe.sessions, demandes: equipe.demandes });
  (window as unknown as { __VESTRA_PONT__: unknown }).__VESTRA_PONT__ = {
    invoquer: async (commande: string, args?: Record<string, unknown>) => {
      switch (commande) {
        case 'demarrer_serveur_wifi':
          lireInvitations(args);
          etat.actif = true;
          etat.url_base = 'http://192.168.1.20:47820';
          return JSON.stringify(reponse());
        case 'etat_serveur_wifi':
        case 'decider_demande_wifi':
          return JSON.stringify(reponse());
        case 'tirer_mutations_wifi': {
          // The device that presented `consommer` was accepted: the server marks its invitation used.
          const code = equipe.consommer;
          equipe.consommer = '';
          const maj = code ? invitations.map((i) => (i.code === code ? { ...i, statut: 'consommee' } : i)) : undefined;
          const tirage = { mutations: [], sessions: equipe.sessions, demandes: equipe.demandes, revision: 1 };
          return JSON.stringify(maj ? { ...tirage, invitations_maj: maj } : tirage);
        }
        case 'maj_snapshot_wifi':
          lireInvitations(args);
          return JSON.stringify({ ok: true, revision: 1 });
        case 'arreter_serveur_wifi':
        case 'confirmer_mutations_wifi':
        case 'revoquer_session_wifi':
          return JSON.stringify({ ok: true });
        default:
          throw new Error(`Commande non disponible en essai : ${commande}`);
      }
    },
  };
}

/** Extreme records: 20 000 sales, billions, long names, in the page's own database. */
async function remplir(page: Page): Promise<void> {
  await page.evaluate(
    ({ base, n }) =>
      new Promise<void>((ok, ko) => {
        const r = indexedDB.open(base);
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const tx = r.result.transaction('ventes_factures', 'readwrite');
          const magasin = tx.objectStore('ventes_factures');
          for (let i = 0; i < n; i++) {
            const quantite = 1000 + (i % 159000);
            const total = quantite * 12500;
            magasin.put({
              id: `vx${i}`,
              numero: `VTE-2026-${String(i).padStart(5, '0')}`,
              date_vente: `${String(1 + (i % 28)).padStart(2, '0')}/11/2026`,
              client_nom: 'Ngoma / Établissements Ngoma Distribution et Services Généraux',
              designation: 'Pack premium de matériaux de construction (ciment, fer à béton, tôles ondulées)',
              quantite,
              prix_unitaire: 12500,
              montant_total: total,
              montant_verse: i % 3 ? total : 0,
              reste_a_payer: i % 3 ? 0 : total,
              mode_reglement: 'Mobile Money',
              statut: i % 3 ? 'Payé' : 'En attente',
              observations: 'Livraison à Pointe-Noire, quartier Tié-Tié, avenue de l’Indépendance.',
              op_uuid: `op-${i}`,
              version_enregistrement: 1,
              cree_le: '2026-01-01T00:00:00.000Z',
              modifie_le: '2026-01-02T00:00:00.000Z',
              est_exemple: false,
              est_formation: false,
            });
          }
          tx.oncomplete = () => {
            r.result.close();
            ok();
          };
          tx.onerror = () => ko(tx.error);
        };
      }),
    { base: BASE_PAGE, n: VENTES },
  );
  const suivi = {
    version_enregistrement: 1,
    cree_le: '2026-01-01T00:00:00.000Z',
    modifie_le: '2026-01-02T00:00:00.000Z',
    est_exemple: false,
    est_formation: false,
  };
  await ecrireMagasin(page, 'mouvements_caisse', [
    {
      id: 'm1',
      op_uuid: 'op-m1',
      reference_mvt: 'CAI-2026-1001',
      date_mvt: '12/12/2026',
      type_mouvement: 'Entrée',
      mode_paiement: 'Mobile Money',
      motif: 'Encaissement de la facture de matériaux de construction, deuxième acompte',
      montant_mvt: 1999999999,
      statut: 'Validé',
      ...suivi,
    },
  ]);
  await ecrireMagasin(page, 'depenses_rapports', [
    {
      id: 'd1',
      op_uuid: 'op-d1',
      reference_dep: 'DEP-2026-1001',
      date_depense: '01/10/2026',
      categorie: 'Électricité et eau',
      beneficiaire: 'Société Nationale de Distribution d’Électricité et d’Eau du Congo',
      montant_depense: 2000000000,
      statut: 'Payé',
      ...suivi,
    },
  ]);
  await ecrireMagasin(page, 'parametres', [
    { cle: 'structure', valeur: { nomOrganisme: ORGANISME, villeSignature: 'Pointe-Noire' } },
  ]);
  await ecrireMagasin(page, 'comptes', [
    {
      id: 'collab-1',
      identifiant: 'marie_josephine_mabiala_nkounkou',
      nom_affiche: 'marie_josephine_mabiala_nkounkou',
      nom_complet: COLLABORATRICE,
      role: 'gestionnaire',
      sel_hex: '00'.repeat(16),
      pin_hash_hex: '00'.repeat(32),
      actif: true,
      premier_acces: false,
      express_wifi: true,
      reconnect_secret: 'ab'.repeat(32),
      telephone_whatsapp: '+242 06 512 34 87',
      cree_le: '2026-01-01T00:00:00.000Z',
    },
    {
      id: 'collab-2',
      identifiant: 'jean_baptiste_okemba_mouanda',
      nom_affiche: 'jean_baptiste_okemba_mouanda',
      nom_complet: 'Jean-Baptiste Okemba-Mouanda Loubaki',
      role: 'operateur',
      sel_hex: '00'.repeat(16),
      pin_hash_hex: '00'.repeat(32),
      actif: false,
      premier_acces: true,
      express_wifi: false,
      cree_le: '2026-01-01T00:00:00.000Z',
    },
  ]);
}

/** Labels, buttons, titles and frames of the screen that do not show their whole text. */
function coupures(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const fautes: string[] = [];
    const nom = (el: Element) =>
      `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : ''} « ${(el.textContent ?? '').trim().slice(0, 60)} »`;
    // Page width: nothing runs past the window's right edge.
    const largeur = document.documentElement.clientWidth;
    if (document.documentElement.scrollWidth > largeur + 1)
      fautes.push(`écran plus large que la fenêtre : ${document.documentElement.scrollWidth} > ${largeur}`);
    // Data cells of a module list wrap onto two lines, then shorten: the record sheet shows them whole.
    const horsControle = (el: Element) =>
      el.closest('.m-table-cadre tbody, .v-feuille, .v-apercu__page-zone, [aria-hidden="true"]');
    const libelles =
      'button, label, [role=tab], h1, h2, h3, h4, legend, summary, th, dt, .v-badge, .v-puce, .e-badge, .f-badge, .v-chiffre__libelle, .v-acces__nom, .v-bouton__texte, .v-laterale__libelle, .v-barre-ctx__titre, .m-barre-ctx__titre';
    const visible = (el: Element) => {
      const r = el.getBoundingClientRect();
      return (
        r.width > 0 && r.height > 0 && (el as HTMLElement).checkVisibility?.({ visibilityProperty: true }) !== false
      );
    };
    // One or two characters are a drawn sign (a "+" in a large size), not a text to read.
    const texte = (el: Element) => (el.textContent ?? '').trim().length > 2;
    for (const el of Array.from(document.querySelectorAll<HTMLElement>('body *'))) {
      if (horsControle(el) || !visible(el) || el.closest('thead[style], .e-table--cartes thead')) continue;
      const cs = getComputedStyle(el);
      const coupe = el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0;
      const defile = cs.overflowX === 'auto' || cs.overflowX === 'scroll';
      if (defile) {
        // A frame that scrolls sideways hides what is past its edge.
        if (coupe && !el.matches('.m-table-cadre, .v-apercu__zone, .v-apercu__defilement, .v-dialogue'))
          fautes.push(`cadre qui défile de côté : ${nom(el)} (${el.scrollWidth} > ${el.clientWidth})`);
        continue;
      }
      if (coupe && texte(el) && (el.matches(libelles) || cs.textOverflow === 'ellipsis' || cs.overflowX !== 'visible'))
        fautes.push(`coupé : ${nom(el)} (${el.scrollWidth} > ${el.clientWidth})`);
      if (el.matches(libelles) && texte(el)) {
        // A label's text past the right edge of the window.
        const r = el.getBoundingClientRect();
        if (r.right > largeur + 1 && !el.closest('.m-table-cadre, .e-table'))
          fautes.push(`hors de la fenêtre : ${nom(el)} (${Math.round(r.right)} > ${largeur})`);
      }
      if (el instanceof HTMLSelectElement && el.selectedOptions[0]) {
        // The chosen option's text against the room the list leaves it (its arrow excluded).
        const ctx = document.createElement('canvas').getContext('2d')!;
        ctx.font = `${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
        const place = el.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight) - 18;
        const besoin = ctx.measureText(el.selectedOptions[0].text).width;
        if (besoin > place)
          fautes.push(`liste coupée : « ${el.selectedOptions[0].text} » (${Math.ceil(besoin)} > ${Math.floor(place)})`);
      }
    }
    return fautes;
  });
}

/** Opens a screen from the phone's drawer, the tablet's rail or the desktop side bar. */
async function aller(page: Page, taille: Taille, cible: { bureau: string; tablette?: string; telephone?: string }) {
  if (taille === 'telephone') {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page
      .getByRole('navigation', { name: 'Menu principal' })
      .getByRole('button', { name: cible.telephone ?? cible.bureau, exact: true })
      .click();
  } else if (cible.bureau === 'Paramètres') {
    await page.getByRole('button', { name: 'Paramètres', exact: true }).first().click();
  } else {
    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', {
        name: taille === 'tablette' ? (cible.tablette ?? cible.bureau) : cible.bureau,
        exact: true,
      })
      .click();
  }
}

// One device, filled once, seen at each size in turn: the window is resized and the page
// reloaded, as when the owner turns a tablet or resizes the window.
let contexte: BrowserContext;
let page: Page;
let erreurs: string[];

beforeAll(async () => {
  ({ contexte, page, erreurs } = await ouvrirPage(navigateur, 'bureau'));
  await page.addInitScript(pontEssai);
  await creerProprietaire(page, serveur.url);
  await remplir(page);
});

afterAll(() => contexte?.close());

const INVITES: Record<Taille, string> = {
  bureau: 'Aïcha Mabiala-Loemba Nzaou Bitsindou',
  tablette: 'Bienvenu Mouanda-Kissita Loubaki Mavoungou',
  telephone: 'Chancelvie Ngoulou-Malanda Tchicaya Pambou',
};

describe.each<Taille>(['bureau', 'tablette', 'telephone'])('every screen at %s size', (taille) => {
  test('no cut label or text, no screen wider than the window', async () => {
    await page.setViewportSize(TAILLES[taille]);
    await page.reload();
    await page.getByRole('heading', { name: `Tableau de bord — ${ORGANISME}` }).waitFor();
    await page.getByTestId('total').filter({ hasText: /20/ }).waitFor();
    const fautes: string[] = [];
    const verifier = async (ecran: string, pleine = true) => {
      await page.evaluate(() => window.scrollTo(0, 0));
      await capture(page, `parcours-${taille}-${ecran}`, pleine);
      for (const f of await coupures(page)) fautes.push(`${ecran} — ${f}`);
    };

    await verifier('accueil');

    await aller(page, taille, { bureau: 'Paramètres' });
    await page.getByRole('tablist', { name: 'Rubriques des paramètres' }).waitFor();
    await page.getByRole('button', { name: 'Rétablir les recommandations (Portrait / Paysage)' }).waitFor();
    await verifier('parametres');
    // The orientation choice is styled with the screen, before any document screen was opened.
    const choix = page.getByRole('radiogroup').first();
    expect(await choix.evaluate((e) => getComputedStyle(e).borderRadius)).toBe('8px');
    const coche = choix.getByRole('radio', { checked: true });
    expect(await coche.evaluate((e) => getComputedStyle(e).backgroundColor)).not.toBe('rgba(0, 0, 0, 0)');

    for (const m of MODULES) {
      await aller(page, taille, { bureau: m.nom, tablette: m.nomCourt });
      await page.getByRole('heading', { name: m.nom, level: 2 }).waitFor();
      await page.getByTestId('compte').waitFor();
      await verifier(m.id, false);
    }

    await aller(page, taille, { bureau: 'Audit', telephone: 'Journal SHA-256' });
    await page.getByRole('heading', { name: "Journal d'audit SHA-256", level: 2 }).first().waitFor();
    await verifier('journal');

    await aller(page, taille, { bureau: 'Équipe', telephone: 'Équipe & Wi-Fi' });
    await page.getByRole('heading', { name: "Partage d'équipe Wi-Fi en 3 gestes" }).waitFor();
    await page.getByRole('button', { name: 'Activer le partage Wi-Fi local' }).click();
    await page.getByText("Partage d'équipe actif", { exact: true }).waitFor();
    await page.getByLabel('Nom du collaborateur *').fill(INVITES[taille]);
    await page.getByRole('radio', { name: /^Gestionnaire / }).check();
    await page.getByRole('button', { name: 'Inviter un collaborateur' }).click();
    const code = (await page.getByTestId('code-invitation').textContent())!;
    await page.getByRole('img', { name: `QR Code invitation ${code}` }).waitFor();
    // A device that presented the code asks to join; another one is connected.
    await page.evaluate(
      ({ code, nom, invite }) => {
        const e = (window as unknown as { __essaiEquipe: { sessions: unknown[]; demandes: unknown[] } }).__essaiEquipe;
        e.demandes = [
          {
            id: 'dem-1',
            code,
            nom_complet: invite,
            role: 'gestionnaire',
            device_label: 'Téléphone Android de la caisse principale',
          },
        ];
        e.sessions = [
          {
            token: 'jeton-1',
            compte_id: 'collab-1',
            identifiant: 'marie_josephine_mabiala_nkounkou',
            nom_complet: nom,
            role: 'gestionnaire',
            device_label: 'Ordinateur portable du dépôt de Tié-Tié',
            derniere_activite_ms: Date.now(),
          },
        ];
      },
      { code, nom: COLLABORATRICE, invite: INVITES[taille] },
    );
    const banniere = page.locator('.e-banniere');
    await banniere.waitFor({ timeout: 8000 });
    await page.getByRole('heading', { name: 'Collaborateurs connectés (1)' }).waitFor({ timeout: 8000 });
    await verifier('equipe');
    // The request is in view at the top and at the bottom of the screen, and on the invitation card.
    for (const position of [0, 1e6]) {
      await page.evaluate((y) => window.scrollTo(0, y), position);
      const r = await banniere.boundingBox();
      expect(r!.y, `bannière à ${position}`).toBeGreaterThanOrEqual(0);
      expect(r!.y + r!.height, `bannière à ${position}`).toBeLessThanOrEqual(TAILLES[taille].height);
    }
    await capture(page, `parcours-${taille}-equipe-bas`);
    expect(await page.title()).toMatch(/^\(1\) Demande d'accès — /);
    // A short tone (two notes) announced the new request.
    expect(
      await page.evaluate(() => (window as unknown as { __essaiEquipe: { sons: number } }).__essaiEquipe.sons),
    ).toBe(2);
    const carte = page.getByRole('region', { name: `Invitation ${code}` });
    expect(await carte.getByRole('group', { name: 'Demande à accepter' }).textContent()).toContain(
      `${INVITES[taille]} (Gestionnaire · Téléphone Android de la caisse principale) demande à rejoindre l'équipe`,
    );
    // Every column of the accounts, their actions included, within the window.
    const comptes = page.getByRole('region', { name: /^Comptes de l'équipe/ });
    for (const texte of ['Révoqué', 'Nouveau code', 'Retirer', 'Réactiver']) {
      const b = await comptes.getByText(texte, { exact: true }).first().boundingBox();
      if (b!.x + b!.width > TAILLES[taille].width) fautes.push(`equipe — hors de la fenêtre : « ${texte} »`);
    }
    // Accepted: the request leaves, the title is restored, the invitation shows it was used.
    await page.evaluate((code) => {
      const e = (window as unknown as { __essaiEquipe: { demandes: unknown[]; consommer: string } }).__essaiEquipe;
      e.demandes = [];
      e.consommer = code;
    }, code);
    await banniere.waitFor({ state: 'detached', timeout: 8000 });
    expect(await page.title()).not.toMatch(/Demande d'accès/);
    const etat = page.getByTestId('etat-invitation');
    await etat.waitFor({ timeout: 8000 });
    expect(await etat.textContent()).toMatch(/^Invitation déjà utilisée : /);
    expect(await page.getByTestId('code-invitation').count()).toBe(0);
    expect(await page.getByRole('img', { name: `QR Code invitation ${code}` }).count()).toBe(0);
    await etat.evaluate((e) => e.scrollIntoView({ block: 'center' }));
    await capture(page, `parcours-${taille}-equipe-invitation-utilisee`);

    await aller(page, taille, { bureau: 'Formation' });
    await page.getByRole('heading', { name: 'Formation officielle — VESTRA Orvalis' }).waitFor();
    await verifier('formation');

    await aller(page, taille, { bureau: 'Aide', telephone: 'Aide interactive' });
    await page.getByRole('heading', { name: 'Aide interactive hors ligne — VESTRA Orvalis' }).waitFor();
    await verifier('aide');

    await aller(page, taille, { bureau: 'Mises à jour', tablette: 'MAJ', telephone: 'Mises à jour & Nouveautés' });
    await page.getByText('Journal des nouveautés (consultable sans Internet)').waitFor();
    await verifier('mises-a-jour');

    await aller(page, taille, { bureau: 'À propos' });
    await page.getByRole('heading', { name: 'À propos — VESTRA Orvalis' }).waitFor();
    await verifier('apropos');

    if (taille === 'telephone') {
      // The owner skipped the name at setup: the first evaluation asks it, with nothing proposed,
      // and the certificate carries it; the viewer keeps its controls on one row.
      await aller(page, taille, { bureau: 'Formation' });
      const module = MODULES[0];
      await page
        .getByRole('region', { name: module.nom, exact: true })
        .getByRole('button', { name: "Passer l'évaluation (/20)" })
        .click();
      const dialogueNom = page.getByRole('dialog', { name: 'Votre nom sur les certificats' });
      const saisie = dialogueNom.getByLabel("Nom et prénom de l'apprenant *");
      expect(await saisie.inputValue()).toBe('');
      await dialogueNom.getByRole('button', { name: 'Enregistrer et continuer' }).click();
      await dialogueNom.getByRole('alert').waitFor();
      await saisie.fill('Prosper Ngoma');
      await verifier('formation-nom');
      await dialogueNom.getByRole('button', { name: 'Enregistrer et continuer' }).click();
      const evaluation = page.getByRole('dialog', { name: new RegExp(`^Évaluation vérifiée — ${module.nom}`) });
      for (const [i, q] of questionsEvaluation(module).entries()) {
        await evaluation
          .getByRole('group', { name: `Question ${i + 1}/5 — ${q.enonce}` })
          .getByLabel(q.options[q.bonne], { exact: true })
          .check();
      }
      await evaluation.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
      await evaluation.waitFor({ state: 'detached' });
      await page
        .getByRole('region', { name: module.nom, exact: true })
        .getByRole('button', { name: 'Certificat officiel' })
        .click();
      const visionneuse = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : CERTIFICAT/ });
      await visionneuse.waitFor();
      const feuille = visionneuse.frameLocator('iframe');
      expect(await feuille.locator('.apprenant').textContent()).toBe('Prosper Ngoma');
      expect(await feuille.locator('body').textContent()).not.toContain('proprietaire');
      const rangees = await visionneuse.locator('.v-apercu__outils > *').evaluateAll((els) => {
        const r = els.filter((e) => e.getBoundingClientRect().width > 0).map((e) => e.getBoundingClientRect());
        return new Set(r.map((x) => Math.round(x.top + x.height / 2))).size;
      });
      await verifier('certificat', false);
      expect(rangees, 'rangées de la barre du visualiseur').toBe(1);
      await visionneuse.getByRole('button', { name: "Autres réglages d'affichage" }).click();
      await visionneuse.getByRole('radio', { name: 'Paysage' }).click();
      await capture(page, 'parcours-telephone-certificat-reglages');
      // The back action closes the menu first, then the viewer.
      await page.keyboard.press('Escape');
      await visionneuse.getByRole('group', { name: "Réglages d'affichage" }).waitFor({ state: 'detached' });
      await page.keyboard.press('Escape');
      await visionneuse.waitFor({ state: 'detached' });
    }

    expect(fautes).toEqual([]);
    expect(erreurs).toEqual([]);
  });
});
