// The headless host (--sans-fenetre) driven by headless Chromium: the page comes from
// the program's embedded assets on 127.0.0.1, takes the bridge's secret out of its
// address, and saves a real file through the loopback transport; calls without the
// secret, from another origin or for another host are refused.
import type { ChildProcess } from 'node:child_process';
import { request } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  capture,
  demarrerHoteSansFenetre,
  lancerChromium,
  surveillerConsole,
  type Browser,
  type HoteSansFenetre,
} from './outils';

/** Raw POST from Node, to send headers a browser would not let a page choose. */
function poster(
  url: string,
  entetes: Record<string, string>,
  corps: string,
): Promise<{ statut: number; corps: string }> {
  return new Promise((ok, ko) => {
    const req = request(
      url,
      { method: 'POST', headers: { 'Content-Length': Buffer.byteLength(corps), ...entetes } },
      (res) => {
        let t = '';
        res.on('data', (d) => {
          t += String(d);
        });
        res.on('end', () => ok({ statut: res.statusCode ?? 0, corps: t }));
      },
    );
    req.on('error', ko);
    req.end(corps);
  });
}

describe('hôte sans fenêtre et Chromium', () => {
  let lance: HoteSansFenetre;
  let maison: string;
  let hote: ChildProcess;
  let adresse: string;
  let navigateur: Browser;

  beforeAll(async () => {
    lance = await demarrerHoteSansFenetre();
    ({ maison, hote, adresse } = lance);
    navigateur = await lancerChromium();
  });
  afterAll(async () => {
    await navigateur?.close();
    await lance?.arreter();
  });

  it('la page utilise les vraies commandes natives par le transport local', async () => {
    const origine = new URL(adresse).origin;
    const secret = adresse.split('#pont=')[1];
    const page = await navigateur.newPage({ viewport: { width: 1200, height: 800 } });
    const erreurs = surveillerConsole(page);
    const appelsPont: Array<{ autorisation?: string; statut?: number }> = [];
    page.on('requestfinished', async (req) => {
      if (!req.url().endsWith('/__pont__')) return;
      appelsPont.push({ autorisation: req.headers().authorization, statut: (await req.response())?.status() });
    });
    const reponse = await page.goto(adresse);
    expect(reponse?.headers()['content-security-policy']).toContain("connect-src 'self'");

    // The page keeps the secret for this tab only and takes it out of the address.
    await page.waitForFunction(() => sessionStorage.getItem('vestra-pont-secret') !== null);
    expect(page.url()).toBe(`${origine}/`);
    expect(await page.evaluate(() => sessionStorage.getItem('vestra-pont-secret'))).toBe(secret);

    // At start the page asks the host for the team server's state through its bridge.
    await page.waitForFunction(() => !document.body.innerText.includes('Chargement de VESTRA'), null, {
      timeout: 30000,
    });
    // The call is not awaited by the start-up: wait for its answer to be recorded.
    await expect.poll(() => appelsPont.length, { timeout: 15000 }).toBeGreaterThan(0);
    expect(appelsPont[0]).toEqual({ autorisation: `Bearer ${secret}`, statut: 200 });

    // A save with the page's own transport: same request the bridge module sends.
    const resultat = await page.evaluate(async () => {
      const r = await fetch('/__pont__', {
        method: 'POST',
        headers: {
          'Content-Type': 'application/json',
          Authorization: `Bearer ${sessionStorage.getItem('vestra-pont-secret')}`,
        },
        body: JSON.stringify({
          commande: 'enregistrer_fichier_local',
          args: {
            dossierApp: 'VESTRA Orvalis',
            nomFichier: 'Facture été 2026.pdf',
            contenuBase64: 'JVBERi0xLjQK',
            ouvrirApres: false,
          },
        }),
      });
      return r.json();
    });
    const attendu = join(maison, 'Documents', 'VESTRA Orvalis', 'Facture _t_ 2026.pdf');
    expect(resultat).toEqual({ ok: true, valeur: attendu });
    expect(readFileSync(attendu, 'utf8')).toBe('%PDF-1.4\n');

    expect(erreurs.filter((e) => !/favicon/.test(e))).toEqual([]);

    // Without the secret the same call is refused and writes nothing.
    const sansSecret = await page.evaluate(async () => {
      const r = await fetch('/__pont__', {
        method: 'POST',
        body: JSON.stringify({
          commande: 'enregistrer_fichier_local',
          args: { dossierApp: 'X', nomFichier: 'y.txt', contenuBase64: 'QUJD', ouvrirApres: false },
        }),
      });
      return { statut: r.status, corps: await r.json() };
    });
    expect(sansSecret).toEqual({
      statut: 401,
      corps: { ok: false, erreur: 'Accès refusé : secret du pont absent ou invalide' },
    });
    expect(existsSync(join(maison, 'Documents', 'X'))).toBe(false);

    await capture(page, 'hote_sans_fenetre');
    await page.close();
  });

  it('refuse une autre origine ou un autre hôte, même avec le secret', async () => {
    const url = new URL(adresse);
    const secret = adresse.split('#pont=')[1];
    const corps = JSON.stringify({ commande: 'etat_serveur_wifi', args: {} });
    const pont = `${url.origin}/__pont__`;
    const avec = (extra: Record<string, string>) =>
      poster(pont, { Authorization: `Bearer ${secret}`, 'Content-Type': 'application/json', ...extra }, corps);
    expect((await avec({})).statut).toBe(200);
    expect((await avec({ Origin: 'http://exemple.com' })).statut).toBe(403);
    expect((await avec({ Host: `piege.exemple:${url.port}` })).statut).toBe(403);
    expect((await poster(pont, { Authorization: 'Bearer 00' }, corps)).statut).toBe(401);
  });

  it("s'arrête proprement sur SIGTERM", async () => {
    const fin = new Promise<number | null>((ok) => hote.on('exit', (code) => ok(code)));
    hote.kill('SIGTERM');
    expect(await fin).toBe(0);
  });
});
