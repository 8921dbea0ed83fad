// Native host figures: cold start of the window to the page's first paint, the bridge
// round trip (tiny and 1 MB argument) and the host process's resident memory once the
// page is idle. Runs the real window on a private Xvfb display.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afficher, mediane } from './mesures.mjs';

const HOTE = join(process.cwd(), 'build/host/vestra-orvalis');
if (!existsSync(HOTE)) {
  console.log('build/host/vestra-orvalis absent : lancez « make build-host » (ou make bench) avant ce banc.');
  process.exit(0);
}
if (spawnSync('sh', ['-c', 'command -v Xvfb']).status !== 0) {
  console.log('Xvfb absent (paquet xvfb) : banc de la fenêtre ignoré.');
  process.exit(0);
}

/** A private X display for all runs, so its own start is never timed. */
function demarrerXvfb() {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  return new Promise((ok, ko) => {
    let t = '';
    x.stdio[3].on('data', (d) => {
      t += String(d);
      if (t.includes('\n')) ok({ x, display: `:${t.trim()}` });
    });
    x.on('exit', (c) => ko(new Error(`Xvfb arrêté (${c})`)));
    setTimeout(() => ko(new Error('Xvfb ne démarre pas')), 15000);
  });
}

const maison = mkdtempSync(join(tmpdir(), 'vestra-banc-hote-'));
const { x, display } = await demarrerXvfb();
const env = { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: maison, DISPLAY: display, LANG: 'C.UTF-8' };

/**
 * Starts the window with a page script. Resolves once the script answered, with the
 * child (still running unless `quitter`), the spawn time and the script's result.
 */
function lancer(script, quitter) {
  const fichier = join(maison, `banc-${Date.now()}-${Math.random().toString(16).slice(2)}.js`);
  writeFileSync(fichier, script);
  const args = ['--essai-script', fichier];
  if (quitter) args.push('--essai-quitter');
  const debut = Date.now();
  const enfant = spawn(HOTE, args, { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let texte = '';
  return new Promise((ok, ko) => {
    const minuterie = setTimeout(() => {
      enfant.kill('SIGKILL');
      ko(new Error('délai dépassé'));
    }, 120000);
    enfant.stdout.on('data', (d) => {
      texte += String(d);
      const ligne = texte.split('\n').find((l) => l.startsWith('ESSAI '));
      if (ligne) {
        clearTimeout(minuterie);
        enfant.stdout.removeAllListeners('data');
        enfant.stdout.resume();
        ok({ enfant, debut, resultat: JSON.parse(ligne.slice(6)) });
      }
    });
    enfant.on('exit', (c) => {
      if (!texte.includes('ESSAI ')) {
        clearTimeout(minuterie);
        ko(new Error(`hôte arrêté (${c}) ${texte}`));
      }
    });
  });
}

const attendreFin = (enfant) => new Promise((ok) => (enfant.exitCode !== null ? ok() : enfant.on('exit', ok)));

// First paint: the paint-timing entry when the engine keeps one, otherwise the first
// frame after the page's first render, noted by the host's test hook (epoch ms).
const SCRIPT_RENDU = `
  const e = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint');
  if (e) return { rendu: performance.timeOrigin + e.startTime, source: 'first-contentful-paint' };
  for (let i = 0; i < 100 && !window.__vestraPremierRendu; i++) await new Promise((ok) => setTimeout(ok, 20));
  return { rendu: window.__vestraPremierRendu ?? performance.timeOrigin + performance.now(), source: 'première image' };
`;

const SCRIPT_ALLER_RETOUR = `
  const pont = window.__VESTRA_PONT__;
  for (let i = 0; i < 50; i++) await pont.invoquer('essai_echo', { texte: 'x' });
  const lots = [];
  for (let l = 0; l < 15; l++) {
    const t = performance.now();
    for (let i = 0; i < 100; i++) await pont.invoquer('essai_echo', { texte: 'x' });
    lots.push((performance.now() - t) / 100);
  }
  const gros = 'a'.repeat(1024 * 1024);
  const grands = [];
  for (let i = 0; i < 12; i++) {
    const t = performance.now();
    const r = await pont.invoquer('essai_echo', { texte: gros });
    if (r.length !== gros.length) throw new Error('réponse tronquée');
    grands.push(performance.now() - t);
  }
  // Let the page settle before the memory is read.
  for (let i = 0; i < 60 && document.body.innerText.includes('Chargement de VESTRA'); i++) await new Promise((ok) => setTimeout(ok, 100));
  return { lots, grands };
`;

try {
  // One start to create the data folder and warm the file cache; not counted.
  await attendreFin((await lancer(SCRIPT_RENDU, true)).enfant);
  const premiers = [];
  let source = '';
  for (let i = 0; i < 5; i++) {
    const { enfant, debut, resultat } = await lancer(SCRIPT_RENDU, true);
    premiers.push(resultat.rendu - debut);
    source = resultat.source;
    await attendreFin(enfant);
  }
  afficher(
    `Fenêtre : démarrage à froid → premier rendu (médiane de 5, ${source})`,
    mediane(premiers),
    'ms',
    '< 1000 ms',
  );

  const { enfant, resultat } = await lancer(SCRIPT_ALLER_RETOUR, false);
  afficher('Pont : aller-retour, petit argument (médiane de 15 lots de 100)', mediane(resultat.lots), 'ms', '< 1 ms');
  afficher('Pont : aller-retour, argument de 1 Mo (médiane de 12)', mediane(resultat.grands), 'ms');
  await new Promise((ok) => setTimeout(ok, 3000));
  const statut = readFileSync(`/proc/${enfant.pid}/status`, 'utf8');
  const champ = (nom) => Number(new RegExp(`${nom}:\\s+(\\d+)`).exec(statut)?.[1] ?? 0) / 1024;
  afficher('Hôte : mémoire résidente au repos (processus hôte seul)', champ('VmRSS'), 'Mo', '< 60 Mo');
  afficher('  dont mémoire anonyme (propre au processus)', champ('RssAnon'), 'Mo');
  afficher('  dont pages de bibliothèques partagées (moteur web)', champ('RssFile'), 'Mo');
  enfant.kill('SIGTERM');
  await attendreFin(enfant);
} finally {
  x.kill('SIGTERM');
  rmSync(maison, { recursive: true, force: true });
}
