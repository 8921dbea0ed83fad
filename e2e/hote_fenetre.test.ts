// The real desktop window under Xvfb: the page loads from the program's embedded
// assets, saves a file through the real bridge, and keeps IndexedDB and localStorage
// (not session storage) across a restart. HOME points at a temporary folder.
import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DOSSIER_SORTIE } from './outils';

const HOTE = join(process.cwd(), 'build/host/vestra-orvalis');

interface Sortie {
  code: number | null;
  lignes: string[];
  resultat: Record<string, unknown>;
}

/** Runs the window once with a page script; answers the script's JSON result. */
function lancerFenetre(maison: string, script: string, capture?: string): Promise<Sortie> {
  const fichier = join(maison, `essai-${Date.now()}.js`);
  writeFileSync(fichier, script);
  const args = ['-a', '-s', '-screen 0 1280x900x24', HOTE, '--essai-script', fichier, '--essai-quitter'];
  if (capture) args.push('--essai-capture', capture);
  const enfant = spawn('xvfb-run', args, {
    env: { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: maison, LANG: 'C.UTF-8' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let texte = '';
  let erreurs = '';
  enfant.stdout.on('data', (d) => {
    texte += String(d);
  });
  enfant.stderr.on('data', (d) => {
    erreurs += String(d);
  });
  return new Promise((ok, ko) => {
    const minuterie = setTimeout(() => {
      enfant.kill('SIGKILL');
      ko(new Error(`délai dépassé\n${texte}\n${erreurs}`));
    }, 90000);
    enfant.on('close', (code) => {
      clearTimeout(minuterie);
      const lignes = texte.split('\n');
      const ligne = lignes.find((l) => l.startsWith('ESSAI '));
      if (!ligne) {
        ko(new Error(`pas de résultat du script (code ${code})\n${texte}\n${erreurs}`));
        return;
      }
      ok({ code, lignes, resultat: JSON.parse(ligne.slice(6)) });
    });
  });
}

/**
 * Stops a child and waits until it has really gone: 'close' comes once every process
 * holding its output pipes (WebKit's helpers inherit them) has ended.
 */
function arreter(enfant: ChildProcess): Promise<void> {
  return new Promise((ok) => {
    const fin = () => {
      clearTimeout(force);
      clearTimeout(abandon);
      ok();
    };
    const force = setTimeout(() => enfant.kill('SIGKILL'), 5000);
    // A helper that never lets go must not hang the suite; the folder removal retries.
    const abandon = setTimeout(fin, 15000);
    const parti = enfant.exitCode !== null || enfant.signalCode !== null;
    if (enfant.stdout === null) {
      if (parti) {
        fin();
        return;
      }
      enfant.once('exit', fin);
    } else {
      if (parti && enfant.stdout.closed) {
        fin();
        return;
      }
      enfant.once('close', fin);
    }
    enfant.kill('SIGTERM');
  });
}

const OUVRIR_BASE = `
const ouvrir = () => new Promise((ok, ko) => {
  const r = indexedDB.open('vestra-essai-persistance', 1);
  r.onupgradeneeded = () => r.result.createObjectStore('valeurs');
  r.onsuccess = () => ok(r.result);
  r.onerror = () => ko(r.error);
});`;

describe('fenêtre native (WebKitGTK sous Xvfb)', () => {
  let maison: string;
  beforeAll(() => {
    if (!existsSync(HOTE)) throw new Error(`${HOTE} absent : make build-host`);
    maison = mkdtempSync(join(tmpdir(), 'vestra-fenetre-'));
    mkdirSync(DOSSIER_SORTIE, { recursive: true });
  });
  // WebKit's helper processes can still be writing in the data folder for a moment
  // after the window has gone: the promise form lists the folder again on each retry.
  afterAll(() => rm(maison, { recursive: true, force: true, maxRetries: 20, retryDelay: 200 }));

  it('enregistre par le pont réel, puis retrouve ses données après redémarrage', async () => {
    const premier = await lancerFenetre(
      maison,
      `
      // The invoke function the window injected: what the page's bridge module calls.
      const pont = window.__VESTRA_PONT__;
      ${OUVRIR_BASE}
      const chemin = await pont.invoquer('enregistrer_fichier_local', {
        dossierApp: 'VESTRA Orvalis', nomFichier: '../essai été.txt', contenuBase64: 'Qm9uam91ciBW\\nRVNUUkE=', ouvrirApres: false });
      const refus = await pont.invoquer('enregistrer_fichier_local', {
        dossierApp: 'VESTRA Orvalis', nomFichier: 'x.txt', contenuBase64: 'QU*D', ouvrirApres: false }).catch((e) => e.message);
      const refusArgument = await pont.invoquer('enregistrer_fichier_local', { nomFichier: 'x.txt' }).catch((e) => e.message);
      const refusLien = await pont.invoquer('ouvrir_url_externe', { url: 'https://exemple.com/' }).catch((e) => e.message);
      localStorage.setItem('vestra-essai-local', 'L1');
      sessionStorage.setItem('vestra-essai-session', 'S1');
      const base = await ouvrir();
      await new Promise((ok, ko) => {
        const tx = base.transaction('valeurs', 'readwrite');
        tx.objectStore('valeurs').put({ n: 42 }, 'cle');
        tx.oncomplete = ok; tx.onerror = () => ko(tx.error);
      });
      base.close();
      // Leaving the app's origin is refused by the window (loopback address: nothing leaves the machine).
      location.href = 'http://127.0.0.1:9/';
      await new Promise((ok) => setTimeout(ok, 400));
      // A fetch outside the content policy fails before any connection.
      let violation = '';
      document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
      const bloque = await fetch('http://127.0.0.2:9/').then(() => 'passé', () => 'bloqué');
      await new Promise((ok) => setTimeout(ok, 50));
      return { chemin, refus, refusArgument, refusLien, transport: pont.transport, adresse: location.href,
        bloque, violation, titre: document.title };
    `,
    );
    const r = premier.resultat;
    expect(premier.code).toBe(0);
    const attendu = join(maison, 'Documents', 'VESTRA Orvalis', '_essai _t_.txt');
    expect(r.chemin).toBe(attendu);
    expect(readFileSync(attendu, 'utf8')).toBe('Bonjour VESTRA');
    expect(r.refus).toBe('Caractère base64 invalide');
    expect(r.refusArgument).toBe('Appel refusé : argument « dossierApp » manquant');
    expect(r.refusLien).toMatch(/^Seule l'ouverture volontaire d'un lien WhatsApp/);
    expect(r.transport).toBe('fenetre');
    expect(r.adresse).toBe('vestra://app/index.html');
    expect(r.bloque).toBe('bloqué');
    expect(r.violation).toBe('connect-src');
    expect(r.titre).toBe('VESTRA Orvalis');
    // The web view keeps its whole data folder under the local data folder.
    expect(existsSync(join(maison, '.local/share/VESTRA/com.vestra.orvalis/webview'))).toBe(true);

    const capture = join(DOSSIER_SORTIE, 'hote_fenetre.png');
    rmSync(capture, { force: true });
    const second = await lancerFenetre(
      maison,
      `
      ${OUVRIR_BASE}
      const base = await ouvrir();
      const valeur = await new Promise((ok, ko) => {
        const r = base.transaction('valeurs').objectStore('valeurs').get('cle');
        r.onsuccess = () => ok(r.result ?? null); r.onerror = () => ko(r.error);
      });
      base.close();
      // Let the application draw its first screen before the picture is taken.
      for (let i = 0; i < 100 && document.body.innerText.includes('Chargement de VESTRA'); i++) {
        await new Promise((ok) => setTimeout(ok, 100));
      }
      return { valeur, local: localStorage.getItem('vestra-essai-local'),
        session: sessionStorage.getItem('vestra-essai-session'), pont: typeof window.__VESTRA_PONT__?.invoquer };
    `,
      capture,
    );
    expect(second.code).toBe(0);
    expect(second.resultat).toEqual({ valeur: { n: 42 }, local: 'L1', session: null, pont: 'function' });
    expect(second.lignes).toContain(`ESSAI-CAPTURE ${capture}`);
    // A real PNG of the window (1200 × 800 content).
    const png = readFileSync(capture);
    expect(png.subarray(1, 4).toString()).toBe('PNG');
    expect(png.readUInt32BE(16)).toBe(1200);
    expect(png.readUInt32BE(20)).toBe(800);
  });
  it('une fenêtre « main » de 1200 × 800, minimum 360 × 560, avec ses icônes', async () => {
    // A display of our own, so the window can be looked at from outside while it is open.
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    try {
      const display = await new Promise<string>((ok, ko) => {
        let t = '';
        x.stdio[3]!.on('data', (d) => {
          t += String(d);
          if (t.includes('\n')) ok(`:${t.trim()}`);
        });
        x.on('exit', (c) => ko(new Error(`Xvfb arrêté (${c})`)));
      });
      const script = join(maison, 'attente.js');
      writeFileSync(script, 'await new Promise((ok) => setTimeout(ok, 60000)); return 1;');
      const hote = spawn(HOTE, ['--essai-script', script], {
        env: { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: maison, DISPLAY: display, LANG: 'C.UTF-8' },
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      hote.stdout.resume();
      hote.stderr.resume();
      try {
        const env = { ...process.env, DISPLAY: display };
        let id = '';
        for (let i = 0; i < 300 && !id; i++) {
          await new Promise((ok) => setTimeout(ok, 100));
          const arbre = execFileSync('xwininfo', ['-root', '-tree'], { env, encoding: 'utf8' });
          id = /^\s*(0x[0-9a-f]+) "VESTRA Orvalis"/m.exec(arbre)?.[1] ?? '';
        }
        expect(id).not.toBe('');
        const geometrie = execFileSync('xwininfo', ['-id', id], { env, encoding: 'utf8' });
        expect(geometrie).toMatch(/Width: 1200\n/);
        expect(geometrie).toMatch(/Height: 800\n/);
        const proprietes = execFileSync(
          'xprop',
          ['-len', '1000000', '-id', id, 'WM_WINDOW_ROLE', 'WM_NORMAL_HINTS', '_NET_WM_ICON'],
          {
            env,
            encoding: 'utf8',
            maxBuffer: 64 * 1024 * 1024,
          },
        );
        expect(proprietes).toContain('WM_WINDOW_ROLE(STRING) = "main"');
        expect(proprietes).toContain('program specified minimum size: 360 by 560');
        for (const taille of [32, 128, 256]) expect(proprietes).toContain(`Icon (${taille} x ${taille})`);
      } finally {
        await arreter(hote);
      }
    } finally {
      await arreter(x);
    }
  });
});
