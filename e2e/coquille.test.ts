// Main journeys of the shell in a real Chromium, at phone, tablet and desktop sizes:
// first start and setup, dashboard and samples, lock and unlock, session across
// reloads and restarts, roles, the back protocol, history, inactivity lock, theme.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  TAILLES,
  creerProprietaire,
  capture,
  lancerChromium,
  ouvrirPage,
  servirCopieDist,
  type Browser,
  type Page,
} from './outils';
import produit from '../produit.json';

type Taille = keyof typeof TAILLES;
const TOUTES: Taille[] = ['telephone', 'tablette', 'bureau'];
const RAISON_DEMARRAGE = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';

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

const nouvellePage = (taille: Taille) => ouvrirPage(navigateur, taille);

/** Fresh device: setup from step 1 with the given identifier and PIN 246810. */
async function configurer(page: Page, identifiant = 'proprietaire'): Promise<void> {
  await creerProprietaire(page, serveur.url, { identifiant });
}

/** Writes an account straight into the store, its PIN digest made by the page's WebCrypto. */
async function creerCompte(
  page: Page,
  compte: { identifiant: string; nom: string; role: string; pin: string; actif?: boolean },
) {
  await page.evaluate(async (c) => {
    const sel = Array.from(crypto.getRandomValues(new Uint8Array(16)), (o) => o.toString(16).padStart(2, '0')).join('');
    const cle = await crypto.subtle.importKey('raw', new TextEncoder().encode(c.pin), 'PBKDF2', false, ['deriveBits']);
    const octets = new Uint8Array(sel.match(/../g)!.map((h) => parseInt(h, 16)));
    const bits = await crypto.subtle.deriveBits(
      { name: 'PBKDF2', hash: 'SHA-256', salt: octets, iterations: 600000 },
      cle,
      256,
    );
    const hash = Array.from(new Uint8Array(bits), (o) => o.toString(16).padStart(2, '0')).join('');
    await new Promise<void>((ok, ko) => {
      const r = indexedDB.open('vestra_com_vestra_orvalis');
      r.onerror = () => ko(r.error);
      r.onsuccess = () => {
        const tx = r.result.transaction('comptes', 'readwrite');
        tx.objectStore('comptes').put({
          id: crypto.randomUUID(),
          identifiant: c.identifiant,
          nom_affiche: c.identifiant,
          nom_complet: c.nom,
          role: c.role,
          sel_hex: sel,
          pin_hash_hex: hash,
          actif: c.actif ?? true,
          cree_le: new Date().toISOString(),
        });
        tx.oncomplete = () => {
          r.result.close();
          ok();
        };
        tx.onerror = () => ko(tx.error);
      };
    });
  }, compte);
}

/** The platform's back action; waits until the shell has put its guard entry back. */
async function retourPlateforme(page: Page) {
  await page.goBack();
  await page.waitForFunction(() => (history.state as { vestra?: string } | null)?.vestra === 'garde');
}

async function deverrouiller(page: Page, pin: string, identifiant?: string) {
  if (identifiant !== undefined) await page.getByLabel('Compte *').fill(identifiant);
  await page.getByLabel('Code PIN (6 chiffres) *').fill(pin);
  await page.getByLabel('Code PIN (6 chiffres) *').press('Enter');
}

describe.each(TOUTES)('parcours principal (%s)', (taille) => {
  test('installation, exemples, verrouillage, PIN, rechargement et redémarrage', async () => {
    const { contexte, page, erreurs } = await nouvellePage(taille);
    await page.goto(serveur.url);

    // First start: owner setup, step 1 with its initial values.
    await expect(page.getByLabel('Identifiant du Propriétaire *').inputValue()).resolves.toBe('proprietaire');
    await capture(page, `coquille-${taille}-01-installation`);
    await page.getByLabel('Identifiant du Propriétaire *').fill('  Patron  ');
    const champPin = page.getByLabel('Code PIN personnel (6 chiffres) *');
    await champPin.pressSequentially('12a3-45678');
    await expect(champPin.inputValue()).resolves.toBe('123456');

    // Validation message, then step 2 shows its defaults.
    await page.getByLabel('Identifiant du Propriétaire *').fill('   ');
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await page.getByRole('alert').filter({ hasText: "L'identifiant Propriétaire est obligatoire." }).waitFor();
    await page.getByLabel('Identifiant du Propriétaire *').fill('  Patron  ');
    await page.getByRole('button', { name: 'Configurer ma structure' }).click();
    await expect(page.getByLabel('Ville de signature').inputValue()).resolves.toBe('Brazzaville');
    await expect(page.getByLabel('Fonction du signataire').inputValue()).resolves.toBe('Le Directeur');
    await capture(page, `coquille-${taille}-02-installation-etape2`);
    // Enter submits from step 2 as well.
    await page.getByLabel('Nom complet du signataire').press('Enter');

    // Dashboard with the step-2 defaults.
    await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();
    const total = page.getByTestId('total');
    await expect(total.textContent()).resolves.toBe('0');
    if (taille === 'telephone') {
      await page.getByText('République du Congo · FCFA').waitFor();
      await page.getByText('Patron (Propriétaire)').waitFor();
    } else {
      await page.getByText(/République du Congo · FCFA · Session : Patron \(Propriétaire\)/).waitFor();
    }
    await capture(page, `coquille-${taille}-03-tableau-de-bord-vide`);

    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total').filter({ hasText: /^15$/ }).waitFor();
    await expect(page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).count()).resolves.toBe(0);
    await capture(page, `coquille-${taille}-04-tableau-de-bord-exemples`);

    // Lock, then a wrong PIN.
    await page.getByRole('button', { name: 'Verrouiller la session' }).click();
    await page.getByText('Session verrouillée manuellement.').waitFor();
    await deverrouiller(page, '000000');
    await page.getByRole('alert').filter({ hasText: 'Code PIN incorrect. Veuillez réessayer.' }).waitFor();
    await expect(page.getByLabel('Code PIN (6 chiffres) *').inputValue()).resolves.toBe('');
    await expect(page.getByTestId('points-pin').getAttribute('class')).resolves.toContain('v-points--errone');
    await page.getByText('Code PIN erroné — saisissez vos 6 chiffres').waitFor();
    await capture(page, `coquille-${taille}-05-pin-errone`);
    // On phones a focused text field marks the on-screen keyboard as open.
    const clavierOuvert = () => page.evaluate(() => document.documentElement.classList.contains('vestra-kb-open'));
    await expect(clavierOuvert()).resolves.toBe(taille === 'telephone');
    await expect(page.evaluate(() => document.documentElement.classList.contains('vestra-apk-phone'))).resolves.toBe(
      taille === 'telephone',
    );
    // The first new digit clears the message.
    await page
      .getByRole('group', { name: 'Clavier numérique PIN' })
      .getByRole('button', { name: '1', exact: true })
      .click();
    await expect(page.getByRole('alert').count()).resolves.toBe(0);
    await page.getByText('Saisie en cours : 1 / 6 chiffres').waitFor();

    // Right PIN, identifier typed in another case, entered on the keypad.
    await page.getByLabel('Compte *').fill('PATRON');
    // Tab order: account, then PIN.
    await page.getByLabel('Compte *').press('Tab');
    await expect(page.evaluate(() => document.activeElement?.id)).resolves.toBe('verrou-pin');
    const clavier = page.getByRole('group', { name: 'Clavier numérique PIN' });
    for (const chiffre of '23456') await clavier.getByRole('button', { name: chiffre, exact: true }).click();
    await page.getByText('6 / 6 chiffres saisis — prêt à déverrouiller').waitFor();
    await clavier.getByRole('button', { name: 'OK' }).click();
    await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();

    // A reload keeps the session.
    await page.reload();
    await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();
    await page.getByTestId('total').filter({ hasText: /^15$/ }).waitFor();

    if (taille === 'bureau') {
      // The 248 px side bar can be hidden and shown again from the header.
      const laterale = page.getByRole('navigation', { name: 'Navigation principale' });
      await expect(laterale.evaluate((n) => Math.round(n.getBoundingClientRect().width))).resolves.toBe(248);
      await page.getByRole('button', { name: 'Masquer menu' }).click();
      await laterale.waitFor({ state: 'hidden' });
      await page.getByRole('button', { name: 'Afficher menu' }).click();
      await laterale.waitFor();
    }

    // Closing the window ends the session storage: the next start asks for the PIN.
    await page.evaluate(() => sessionStorage.clear());
    await page.reload();
    await page.getByText(RAISON_DEMARRAGE).waitFor();
    await capture(page, `coquille-${taille}-06-verrouillage-demarrage`);

    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('installation interrompue', () => {
  test("un rechargement rouvre l'étape 2 avec la saisie, sans le PIN", async () => {
    const { contexte, page, erreurs } = await nouvellePage('telephone');
    await page.goto(serveur.url);
    await page.getByLabel('Identifiant du Propriétaire *').fill('Awa');
    await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('975310');
    await page
      .getByLabel('Pays et devise (CFA / RDC hors ligne) *')
      .selectOption({ label: 'République démocratique du Congo (+243 — CDF)' });
    await page.getByRole('button', { name: 'Configurer ma structure' }).click();
    await page.getByLabel('Nom de votre structure').fill('Boutique Okemba');
    await page.reload();
    await expect(page.getByLabel('Nom de votre structure').inputValue()).resolves.toBe('Boutique Okemba');
    await page.getByRole('button', { name: 'Précédent' }).click();
    await expect(page.getByLabel('Identifiant du Propriétaire *').inputValue()).resolves.toBe('Awa');
    await expect(page.getByLabel('Code PIN personnel (6 chiffres) *').inputValue()).resolves.toBe('');
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await page.getByRole('alert').filter({ hasText: 'Le code PIN doit comporter exactement 6 chiffres.' }).waitFor();
    await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('975310');
    await page.getByLabel('Code PIN personnel (6 chiffres) *').press('Enter');
    await page.getByRole('heading', { name: 'Tableau de bord — Boutique Okemba' }).waitFor();
    await page.getByText('République démocratique du Congo · CDF').waitFor();
    await expect(page.evaluate(() => localStorage.getItem('vestra-assistant-draft-v1'))).resolves.toBeNull();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('rôles', () => {
  test.each(['bureau', 'telephone'] as Taille[])(
    'un lecteur ne voit ni paramètres, ni équipe, ni audit (%s)',
    async (taille) => {
      const { contexte, page, erreurs } = await nouvellePage(taille);
      await configurer(page);
      await creerCompte(page, { identifiant: 'lecteur1', nom: 'Léa Lecture', role: 'lecteur', pin: '111111' });
      await creerCompte(page, {
        identifiant: 'ancien',
        nom: 'Ancien Vendeur',
        role: 'operateur',
        pin: '222222',
        actif: false,
      });
      // Accounts written since start-up (as by another tab) count from the lock on, no reload needed.
      await page.getByRole('button', { name: 'Verrouiller la session' }).click();

      // Two active accounts: a list, owner first; the revoked one is not offered. The lock
      // screen shows at once and re-reads the accounts behind it.
      const liste = page.getByLabel('Compte *');
      await expect.poll(() => liste.evaluate((el) => el.tagName)).toBe('SELECT');
      await expect(liste.locator('option').allTextContents()).resolves.toEqual([
        'proprietaire (proprietaire)',
        'Léa Lecture (lecteur1)',
      ]);
      await liste.selectOption('lecteur1');
      await deverrouiller(page, '111111');
      await page.getByText('Léa Lecture (Lecteur)').first().waitFor();

      // No sample loading for a reader; no settings button.
      await expect(page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).count()).resolves.toBe(0);
      await expect(page.getByRole('button', { name: 'Paramètres' }).count()).resolves.toBe(0);
      if (taille === 'bureau') {
        const nav = page.getByRole('navigation', { name: 'Navigation principale' });
        await nav.getByRole('button', { name: 'Formation' }).waitFor();
        for (const nom of ['Équipe', 'Audit'])
          await expect(nav.getByRole('button', { name: nom }).count()).resolves.toBe(0);
      } else {
        await page.getByRole('button', { name: 'Menu principal' }).click();
        const tiroir = page.getByRole('navigation', { name: 'Menu principal' });
        await tiroir.getByRole('button', { name: 'Formation' }).waitFor();
        for (const nom of ['Paramètres', 'Équipe & Wi-Fi', 'Journal SHA-256']) {
          await expect(tiroir.getByRole('button', { name: nom }).count()).resolves.toBe(0);
        }
        await capture(page, `coquille-${taille}-lecteur-menu`);
      }
      await capture(page, `coquille-${taille}-lecteur`);

      // The revoked account's PIN opens nothing: that account is not offered, and on
      // another account its PIN is just a wrong one. (The revocation message itself is
      // checked where a free identifier can be typed.)
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Verrouiller la session' }).click();
      await page.getByLabel('Compte *').selectOption('lecteur1');
      await deverrouiller(page, '222222');
      await page.getByRole('alert').filter({ hasText: 'Code PIN incorrect. Veuillez réessayer.' }).waitFor();
      expect(erreurs).toEqual([]);
      await contexte.close();
    },
  );
});

describe("passage en appareil d'équipe", () => {
  test("depuis l'écran de verrouillage, sans jamais ouvrir la session", async () => {
    const { contexte, page, erreurs } = await nouvellePage('tablette');
    await configurer(page);
    await page.getByRole('button', { name: 'Verrouiller la session' }).click();
    await page.getByRole('button', { name: 'Rejoindre mon équipe' }).click();
    await page.getByRole('region', { name: 'Rejoindre mon équipe' }).waitFor();
    await expect(page.evaluate(() => localStorage.getItem('vestra-wifi-mode-secondaire'))).resolves.toBe('1');
    await expect(page.getByRole('heading', { name: /^Tableau de bord — / }).count()).resolves.toBe(0);
    await expect(page.getByRole('navigation').count()).resolves.toBe(0);
    await capture(page, 'coquille-tablette-rejoindre');
    await page.getByRole('button', { name: 'Utiliser cet appareil comme poste patron indépendant' }).click();
    await page.getByText(RAISON_DEMARRAGE).waitFor();
    await expect(page.evaluate(() => localStorage.getItem('vestra-wifi-mode-secondaire'))).resolves.toBeNull();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('navigation', () => {
  test.each(['telephone', 'tablette'] as Taille[])("le retour ferme d'abord le tiroir ouvert (%s)", async (taille) => {
    const { contexte, page, erreurs } = await nouvellePage(taille);
    await configurer(page);
    await page.getByRole('button', { name: 'Menu principal' }).click();
    const tiroir = page.getByRole('navigation', { name: 'Menu principal' });
    await tiroir.waitFor();
    await capture(page, `coquille-${taille}-tiroir-modules`);
    await retourPlateforme(page);
    await tiroir.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();

    if (taille === 'telephone') {
      await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
      const plus = page.getByRole('navigation', { name: 'Menu Plus' });
      await plus.waitFor();
      await capture(page, `coquille-${taille}-tiroir-plus`);
      await retourPlateforme(page);
      await plus.waitFor({ state: 'detached' });
      // Escape closes it as well.
      await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
      await plus.waitFor();
      await page.keyboard.press('Escape');
      await plus.waitFor({ state: 'detached' });
    } else {
      // Tablet: the drawer's own "Retour" closes it and the screen stays.
      await page.getByRole('button', { name: 'Menu principal' }).click();
      await tiroir.getByRole('button', { name: 'Retour' }).click();
      await tiroir.waitFor({ state: 'detached' });
    }
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    // The platform's back action never leaves the application.
    await retourPlateforme(page);
    await retourPlateforme(page);
    expect(page.url().startsWith(serveur.url)).toBe(true);
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });

  test.each(TOUTES)('historique A → B → C puis deux retours (%s)', async (taille) => {
    const { contexte, page, erreurs } = await nouvellePage(taille);
    await configurer(page);
    const aller = async (nom: string) => {
      if (taille === 'telephone') {
        await page.getByRole('button', { name: 'Menu principal' }).click();
        await page
          .getByRole('navigation', { name: 'Menu principal' })
          .getByRole('button', { name: nom, exact: true })
          .click();
      } else {
        await page
          .getByRole('navigation', { name: 'Navigation principale' })
          .getByRole('button', { name: nom, exact: true })
          .click();
      }
    };
    const titre = (t: string) => page.locator('.v-barre-ctx__titre').filter({ hasText: t }).waitFor();
    await aller('Formation');
    await titre('Formation hors ligne');
    await aller(taille === 'telephone' ? 'Aide interactive' : 'Aide');
    await titre('Aide interactive');
    await aller('À propos');
    await titre('À propos');
    await capture(page, `coquille-${taille}-ecran-a-venir`);
    await page.getByRole('button', { name: 'Retour', exact: true }).first().click();
    await titre('Aide interactive');
    await retourPlateforme(page);
    await titre('Formation hors ligne');
    await page.getByRole('button', { name: 'Retour', exact: true }).first().click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    // Back on the dashboard with an empty history does nothing.
    await retourPlateforme(page);
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();

    // A module opens inside the frame; "Accueil" of the contextual bar empties the history.
    await aller('Formation');
    await titre('Formation hors ligne');
    await page.getByRole('button', { name: 'Accueil', exact: true }).last().click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    await retourPlateforme(page);
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('garde des modifications non enregistrées', () => {
  test('la boîte modale retient la navigation ; Échap et le retour la ferment', async () => {
    const { contexte, page, erreurs } = await nouvellePage('bureau');
    await configurer(page);
    await page
      .locator('.v-acces')
      .getByRole('button', { name: /^Ventes et facturation/ })
      .click();
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    await page.locator('#designation').fill('Sacs de ciment');
    const menu = page.getByRole('navigation', { name: 'Navigation principale' });
    const garde = page.getByRole('dialog', { name: 'Quitter le formulaire en cours' });

    await menu.getByRole('button', { name: 'Accueil' }).click();
    await garde.getByRole('heading', { name: 'Modifications non enregistrées' }).waitFor();
    await expect(garde.evaluate((d) => d.matches(':modal'))).resolves.toBe(true);
    await capture(page, 'coquille-bureau-garde-formulaire');
    await page.keyboard.press('Escape');
    await garde.waitFor({ state: 'hidden' });
    await expect(page.locator('#designation').inputValue()).resolves.toBe('Sacs de ciment');

    // The platform's back action dismisses the dialog too, and the form stays.
    await menu.getByRole('button', { name: 'Formation' }).click();
    await garde.waitFor();
    await retourPlateforme(page);
    await garde.waitFor({ state: 'hidden' });
    await expect(page.locator('#designation').inputValue()).resolves.toBe('Sacs de ciment');

    // Choosing the module already shown brings its list back, and the guard still
    // watches the next form opened there.
    await menu.getByRole('button', { name: 'Ventes et facturation' }).click();
    await garde.getByRole('button', { name: 'Quitter sans enregistrer' }).click();
    await garde.waitFor({ state: 'hidden' });
    await expect(page.locator('#designation').count()).resolves.toBe(0);
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    await page.locator('#designation').fill('Tôles');

    await menu.getByRole('button', { name: 'Accueil' }).click();
    await garde.getByRole('button', { name: 'Quitter sans enregistrer' }).click();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('mode formation', () => {
  test("le bandeau s'affiche et le retour au mode opérationnel le retire", async () => {
    const { contexte, page, erreurs } = await nouvellePage('telephone');
    await configurer(page);
    await page
      .locator('.v-acces')
      .getByRole('button', { name: /^Ventes/ })
      .click();
    await page.getByRole('button', { name: 'Ajouter Ventes et facturation' }).click();
    // Started on a form already typed in: the switch is not held by the unsaved-changes
    // dialog (the typed values stay in the draft).
    await page.locator('#designation').fill('Sacs de ciment');
    await page.getByRole('button', { name: "S'entraîner sur ce formulaire" }).click();
    const bandeau = page.getByRole('status').filter({ hasText: 'Mode formation — Données fictives isolées' });
    await bandeau.waitFor();
    await expect(page.getByRole('dialog', { name: 'Quitter le formulaire en cours' }).count()).resolves.toBe(0);
    await capture(page, 'coquille-telephone-mode-formation');
    await bandeau.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
    await bandeau.waitFor({ state: 'detached' });
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('verrouillage automatique', () => {
  test('15 minutes sans saisie verrouillent, 14 min 50 s non (horloge simulée)', async () => {
    const { contexte, page, erreurs } = await nouvellePage('bureau');
    await page.clock.install();
    await configurer(page);
    await page.clock.runFor('14:50');
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    await expect(page.getByText("Verrouillage automatique après 15 minutes d'inactivité.").count()).resolves.toBe(0);
    await page.clock.runFor('00:20');
    await page.getByText("Verrouillage automatique après 15 minutes d'inactivité.").waitFor();
    await capture(page, 'coquille-bureau-verrou-inactivite');
    // The session marker is gone: a reload stays locked.
    await page.reload();
    await page.getByText(RAISON_DEMARRAGE).waitFor();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });

  test('16 minutes en arrière-plan verrouillent au retour, 10 minutes non', async () => {
    const { contexte, page, erreurs } = await nouvellePage('telephone');
    await page.clock.install();
    await configurer(page);
    const visibilite = (etat: 'hidden' | 'visible') =>
      page.evaluate((e) => {
        Object.defineProperty(document, 'visibilityState', { value: e, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, etat);
    // Timers of a page in the background may not run at all: only the clock moves.
    const avancer = async (ms: number) => page.clock.setSystemTime((await page.evaluate(() => Date.now())) + ms);
    await visibilite('hidden');
    await avancer(10 * 60000);
    await visibilite('visible');
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    await page.mouse.click(5, 300);
    await visibilite('hidden');
    await avancer(16 * 60000);
    await visibilite('visible');
    await page.getByText('Verrouillage automatique après 15 minutes en arrière-plan.').waitFor();
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('rapport de synthèse depuis le tableau de bord', () => {
  test.each(['bureau', 'telephone'] as Taille[])(
    "s'ouvre, puis le retour le ferme sans quitter l'écran (%s)",
    async (taille) => {
      const { contexte, page, erreurs } = await nouvellePage(taille);
      await configurer(page);
      await page.getByRole('button', { name: 'Rapport PDF / Imprimer la synthèse' }).click();
      const visionneuse = page.getByRole('dialog', { name: /Rapport de synthèse — Mon Entreprise/ });
      await visionneuse.waitFor();
      await capture(page, `coquille-${taille}-rapport-synthese`);
      await retourPlateforme(page);
      await visionneuse.waitFor({ state: 'detached' });
      await page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }).waitFor();
      expect(erreurs).toEqual([]);
      await contexte.close();
    },
  );
});

describe('verrouillage avec une fenêtre ouverte', () => {
  test('le verrouillage automatique ferme la visionneuse du rapport', async () => {
    const { contexte, page, erreurs } = await nouvellePage('bureau');
    await page.clock.install();
    await configurer(page);
    await page.getByRole('button', { name: 'Rapport PDF / Imprimer la synthèse' }).click();
    const visionneuse = page.getByRole('dialog', { name: /Rapport de synthèse — Mon Entreprise/ });
    await visionneuse.waitFor();
    await page.clock.runFor('15:20');
    await page.getByText("Verrouillage automatique après 15 minutes d'inactivité.").waitFor();
    await expect(page.getByRole('dialog').count()).resolves.toBe(0);
    await expect(page.getByText('TOTAL GÉNÉRAL').count()).resolves.toBe(0);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('après une mise à jour', () => {
  test("la carte de bienvenue revient jusqu'à sa fermeture", async () => {
    const { contexte, page, erreurs } = await nouvellePage('telephone');
    await page.goto(serveur.url);
    await page.evaluate(() => localStorage.setItem('vestra-last-seen-app-version', '2.1.0'));
    await configurer(page);
    const carte = page.getByRole('region', { name: 'Nouvelle version installée' });
    await carte.getByText(`Version ${produit.version} installée`).waitFor();
    await capture(page, 'coquille-telephone-carte-mise-a-jour');
    await page.reload();
    await carte.waitFor();
    await carte.getByRole('button', { name: 'Fermer' }).click();
    await carte.waitFor({ state: 'detached' });
    await page.reload();
    await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
    await expect(carte.count()).resolves.toBe(0);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});

describe('thème', () => {
  test("le thème sombre choisi reste au démarrage suivant, sur l'écran de verrouillage", async () => {
    const { contexte, page, erreurs } = await nouvellePage('tablette');
    await configurer(page);
    await page.getByRole('button', { name: 'Changer de thème' }).click();
    await expect(page.evaluate(() => document.documentElement.dataset.theme)).resolves.toBe('sombre');
    await capture(page, 'coquille-tablette-theme-sombre');
    await page.evaluate(() => sessionStorage.clear());
    await page.reload();
    await page.getByText(RAISON_DEMARRAGE).waitFor();
    await expect(page.evaluate(() => document.documentElement.dataset.theme)).resolves.toBe('sombre');
    await capture(page, 'coquille-tablette-verrouillage-sombre');
    // Back to light from the phone drawer.
    await expect(page.evaluate(() => document.documentElement.classList.contains('vestra-apk-phone'))).resolves.toBe(
      false,
    );
    await page.setViewportSize(TAILLES.telephone);
    await page.waitForFunction(() => document.documentElement.classList.contains('vestra-apk-phone'));
    // Phone mode has its own field sizes.
    await expect(
      page.evaluate(() => document.documentElement.style.getPropertyValue('--vestra-field-height')),
    ).resolves.toBe('40px');
    await deverrouiller(page, '246810');
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page.getByRole('navigation', { name: 'Menu principal' }).getByRole('button', { name: 'Mode clair' }).click();
    await expect(page.evaluate(() => document.documentElement.dataset.theme)).resolves.toBe('clair');
    await expect(page.getByRole('navigation', { name: 'Menu principal' }).count()).resolves.toBe(0);
    expect(erreurs).toEqual([]);
    await contexte.close();
  });
});
