// Updates end to end through the real host without a window (its test build): the
// maker's site is a local HTTPS server on 127.0.0.1 with its own certificate authority,
// made here with openssl; the host's curl trusts it and is sent to that port, while the
// addresses, their checks and https stay the product's. The page is the built page; its
// update-signing keys are swapped in transit for keys made by this test, so the
// production build carries no test key and no way to add one.
import { ed25519 } from '@noble/curves/ed25519.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BINAIRE_HOTE_ESSAI } from '../outils/hote.mjs';
import {
  TAILLES,
  creerProprietaire,
  capture,
  demarrerHoteSansFenetre,
  lancerChromium,
  surveillerConsole,
  type Browser,
  type HoteSansFenetre,
  type Page,
  lireCle,
  lireMagasin,
} from './outils';

const HOTE_MAJ = 'maj.vestra.example';
const CHEMIN_MANIFESTE = '/wp-json/vestra/v2/update/manifest';
const CHEMIN_INSTALLEUR = '/telechargements/VESTRA_orvalis_v2.3.0.exe';

const base64url = (o: Uint8Array) => Buffer.from(o).toString('base64url');

let dossier: string;
let serveur: Server;
let hote: HoteSansFenetre;
let navigateur: Browser;
let page: Page;
let erreurs: string[];
const requetes: string[] = [];
// What the maker's site serves for the installer (changed by the tests).
let servi: Buffer;

const installeur = Buffer.alloc(6000);
for (let i = 0; i < installeur.length; i++) installeur[i] = (i * 97 + 13) & 0xff;
installeur.write('MZ', 0, 'latin1');

const cles = [ed25519.keygen(), ed25519.keygen()];

function manifeste(): Record<string, unknown> {
  const m: Record<string, unknown> = {
    ok: true,
    latest_version: '2.3.0',
    statut_certification: 'CERTIFIEE_100_POURCENT',
    sha256_binaire: bytesToHex(sha256(installeur)).toUpperCase(),
    slug: 'orvalis',
    version_code: 230,
    platform: 'windows',
    download_url: `https://${HOTE_MAJ}${CHEMIN_INSTALLEUR}`,
    size_bytes: installeur.length,
  };
  const signe = `orvalis|2.3.0|230|${bytesToHex(sha256(installeur))}`;
  // Signed with the second key: either built-in key is accepted.
  m.signature_ed25519_v2 = base64url(ed25519.sign(new TextEncoder().encode(signe), cles[1].secretKey));
  return m;
}

function autoriteEtCertificat(d: string): { autorite: string; cle: string; cert: string } {
  const o = (...a: string[]) => execFileSync('openssl', a, { cwd: d, stdio: 'pipe' });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes'];
  o('req', '-x509', ...ec, '-keyout', 'ac.key', '-out', 'ac.pem', '-days', '2', '-subj', '/CN=Autorite essai VESTRA');
  o('req', ...ec, '-keyout', 'serveur.key', '-out', 'serveur.csr', '-subj', `/CN=${HOTE_MAJ}`);
  writeFileSync(
    join(d, 'ext.cnf'),
    `basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:${HOTE_MAJ},DNS:www.${HOTE_MAJ}\n`,
  );
  o(
    'x509',
    '-req',
    '-in',
    'serveur.csr',
    '-CA',
    'ac.pem',
    '-CAkey',
    'ac.key',
    '-CAcreateserial',
    '-days',
    '2',
    '-extfile',
    'ext.cnf',
    '-out',
    'serveur.pem',
  );
  return { autorite: join(d, 'ac.pem'), cle: join(d, 'serveur.key'), cert: join(d, 'serveur.pem') };
}

/** The preventive copy and the journal (oldest first), read from the page's store. */
async function lireBase(p: Page) {
  const copie = await lireCle<{
    valeur?: { total_fiches: number; version_avant_maj: string; tables: Record<string, unknown[]> };
  }>(p, 'meta', 'sauvegarde_preventive_avant_maj');
  const journal = await lireMagasin<{ horodatage: string; action: string; cible: string; details: string }>(
    p,
    'journal',
  );
  journal.sort((a, b) => a.horodatage.localeCompare(b.horodatage));
  return { copie: copie?.valeur ?? null, journal: journal.map((e) => [e.action, e.cible, e.details]) };
}

beforeAll(async () => {
  dossier = mkdtempSync(join(tmpdir(), 'vestra-maj-e2e-'));
  const { autorite, cle, cert } = autoriteEtCertificat(dossier);
  servi = installeur;
  serveur = createServer({ key: readFileSync(cle), cert: readFileSync(cert) }, (req, res) => {
    requetes.push(`${req.headers.host}${req.url}`);
    const chemin = (req.url ?? '').split('?')[0];
    if (chemin === CHEMIN_MANIFESTE) {
      res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(manifeste()));
    } else if (chemin === CHEMIN_INSTALLEUR) {
      // Slow enough for the progress to be seen.
      const octets = servi;
      setTimeout(() => res.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(octets), 600);
    } else {
      res.writeHead(404).end('introuvable');
    }
  });
  await new Promise<void>((ok) => serveur.listen(0, '127.0.0.1', ok));
  const port = (serveur.address() as AddressInfo).port;
  hote = await demarrerHoteSansFenetre({
    binaire: BINAIRE_HOTE_ESSAI,
    env: { VESTRA_ESSAI_MAJ_AUTORITE: autorite, VESTRA_ESSAI_MAJ_PORT: String(port) },
  });
  navigateur = await lancerChromium();
  const contexte = await navigateur.newContext({ viewport: TAILLES.bureau, locale: 'fr-FR' });
  // Nothing of this page may leave the computer: a direct fetch of the maker's site
  // would, so it is stopped here (the host answers first anyway).
  await contexte.route(/^https?:\/\/(?!127\.0\.0\.1)/, (r) => r.abort());
  // The built page with this test's public keys in place of the maker's.
  const origine = new URL(hote.adresse).origin;
  await contexte.route(`${origine}/assets/*.js`, async (route) => {
    const reponse = await route.fetch();
    const texte = await reponse.text();
    const cles64 = cles.map((c) => `"${base64url(c.publicKey)}"`).join(',');
    route.fulfill({
      response: reponse,
      body: texte.replace(/clesPubliquesMaj:\[[^\]]*\]/g, `clesPubliquesMaj:[${cles64}]`),
    });
  });
  page = await contexte.newPage();
  erreurs = surveillerConsole(page);
});

afterAll(async () => {
  await navigateur?.close();
  await hote?.arreter();
  await new Promise((ok) => (serveur ? serveur.close(ok) : ok(undefined)));
  if (dossier) rmSync(dossier, { recursive: true, force: true });
});

describe('updates through the host', () => {
  it('finds the certified version through the host and offers it', async () => {
    await creerProprietaire(page, hote.adresse, { exemples: true });

    await page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: /Mises à jour/ })
      .click();
    await page.getByRole('button', { name: 'Vérifier les mises à jour' }).waitFor();
    await page.getByText('Version installée : 2.2.0 · 100 % hors ligne par défaut').waitFor();
    expect(requetes).toEqual([]);

    await page.getByRole('button', { name: 'Vérifier les mises à jour' }).click();
    await page.getByRole('heading', { name: 'Nouvelle version 2.3.0 prête à installer' }).waitFor();
    expect(await page.getByRole('status').textContent()).toMatch(/^Nouvelle version 2\.3\.0 disponible et vérifiée\. /);
    const empreinte = bytesToHex(sha256(installeur));
    await page.getByText(`Empreinte vérifiée : ${empreinte.slice(0, 16)}… · Taille : 0,0 Mo`).waitFor();
    await page.getByText(/^Version installée : 2\.2\.0 · Dernière vérification : \d\d\/\d\d\/\d{4}$/).waitFor();
    expect(requetes).toEqual([`${HOTE_MAJ}${CHEMIN_MANIFESTE}?app=orvalis&current=2.2.0&platform=windows`]);
    await capture(page, 'maj-bureau-disponible');
    await page.setViewportSize(TAILLES.telephone);
    await page.locator('.v-app--telephone').waitFor();
    await page.getByRole('button', { name: 'Télécharger et installer v2.3.0' }).waitFor();
    await capture(page, 'maj-telephone-disponible', true);
    await page.setViewportSize(TAILLES.bureau);
    await page.locator('.v-app--bureau').waitFor();
  });

  it('refuses a damaged installer, then installs the verified one after a preventive copy', async () => {
    const dossierMaj = join(hote.maison, '.local', 'share', 'VESTRA', 'updates');
    servi = Buffer.from(installeur);
    servi[3000] ^= 0xff;
    await page.getByRole('button', { name: 'Télécharger et installer v2.3.0' }).click();
    const alerte = page.getByRole('alert');
    await expect
      .poll(() => alerte.textContent(), { timeout: 30000 })
      .toBe(
        'Échec de la mise à jour Windows : Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.Réessayer',
      );
    expect(existsSync(dossierMaj) ? readdirSync(dossierMaj) : []).toEqual([]);
    let base = await lireBase(page);
    expect(base.copie?.version_avant_maj).toBe('2.2.0');
    expect(base.journal.filter((e) => e[0] === 'INSTALLATION_MAJ_VERIFIEE')).toEqual([]);
    await capture(page, 'maj-bureau-refus');

    servi = installeur;
    await alerte.getByRole('button', { name: 'Réessayer' }).click();
    await page.getByText('Téléchargement en cours (20 %)…').waitFor();
    expect(await page.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('20');
    await capture(page, 'maj-bureau-telechargement');
    const chemin = join(dossierMaj, 'VESTRA_orvalis_v2.3.0.exe');
    await expect
      .poll(() => page.getByRole('status').textContent(), { timeout: 30000 })
      .toContain(`conservé dans : ${chemin}.`);
    expect(readFileSync(chemin).equals(installeur)).toBe(true);
    expect(readdirSync(dossierMaj)).toEqual(['VESTRA_orvalis_v2.3.0.exe']);

    base = await lireBase(page);
    const total = Object.values(base.copie!.tables).reduce((n, t) => n + t.length, 0);
    expect(total).toBeGreaterThan(0);
    expect(base.copie!.total_fiches).toBe(total);
    const empreinte = bytesToHex(sha256(installeur));
    expect(base.journal.filter((e) => e[0].endsWith('_MAJ') || e[0].endsWith('_MAJ_VERIFIEE')).slice(-2)).toEqual([
      ['SAUVEGARDE_PREVENTIVE_MAJ', '2.2.0', `${total} fiche(s) protégées`],
      ['INSTALLATION_MAJ_VERIFIEE', '2.3.0', empreinte.slice(0, 16)],
    ]);
    expect(requetes.filter((r) => r.endsWith(CHEMIN_INSTALLEUR))).toHaveLength(2);
    expect(requetes.every((r) => r.startsWith(`${HOTE_MAJ}/`))).toBe(true);
    await capture(page, 'maj-bureau-installe');
    await page.setViewportSize(TAILLES.telephone);
    await page.locator('.v-app--telephone').waitFor();
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(TAILLES.telephone.width);
    await capture(page, 'maj-telephone-installe', true);
    expect(erreurs).toEqual([]);
  });
});
