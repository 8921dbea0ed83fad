// Load figures of the LAN team server on loopback: requests per second and p99 latency
// of GET /api/wifi/info and GET /api/wifi/snapshot (5 000 records) at 1, 16 and 64
// concurrent clients, beside nginx serving the same bodies with "Connection: close";
// the server's peak memory; and whether 100 idle (slow) connections delay a fresh
// request. Everything runs on 127.0.0.1. wrk and nginx are installed for this bench only.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afficher, mediane } from './mesures.mjs';

const RACINE = process.cwd();
const BANC = process.env.LAN_BANC_BINAIRE || join(RACINE, 'build/host/lan/vestra_lan_banc');
const DUREE = process.env.LAN_BANC_DUREE || '3s';
const REPETITIONS = Number(process.env.LAN_BANC_REPETITIONS || 3);

function commande(nom) {
  return spawnSync('sh', ['-c', `command -v ${nom}`], { encoding: 'utf8' }).stdout.trim();
}

function installer(paquets) {
  if (process.getuid && process.getuid() !== 0) return false;
  console.log(`Installation pour le banc : ${paquets.join(' ')}`);
  const env = { ...process.env, DEBIAN_FRONTEND: 'noninteractive' };
  let r = spawnSync('apt-get', ['install', '-y', '-qq', '--no-install-recommends', ...paquets], {
    stdio: 'inherit',
    env,
  });
  if (r.status !== 0) {
    spawnSync('apt-get', ['update', '-qq'], { stdio: 'inherit', env });
    r = spawnSync('apt-get', ['install', '-y', '-qq', '--no-install-recommends', ...paquets], {
      stdio: 'inherit',
      env,
    });
  }
  return r.status === 0;
}

function portLibre() {
  return new Promise((resoudre, rejeter) => {
    const s = net.createServer();
    s.once('error', rejeter);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resoudre(port));
    });
  });
}

// One request on a fresh connection; resolves with { ms, corps } once the server closes.
function requete(port, chemin, jeton) {
  return new Promise((resoudre, rejeter) => {
    const debut = process.hrtime.bigint();
    const morceaux = [];
    const s = net.connect(port, '127.0.0.1', () => {
      s.write(`GET ${chemin} HTTP/1.1\r\nHost: 127.0.0.1\r\n${jeton ? `Authorization: Bearer ${jeton}\r\n` : ''}\r\n`);
    });
    s.on('data', (d) => morceaux.push(d));
    s.on('error', rejeter);
    s.on('close', () => {
      const brut = Buffer.concat(morceaux).toString('utf8');
      const fin = brut.indexOf('\r\n\r\n');
      resoudre({ ms: Number(process.hrtime.bigint() - debut) / 1e6, corps: fin < 0 ? '' : brut.slice(fin + 4) });
    });
  });
}

function enMs(texte) {
  const m = /^([\d.]+)(us|ms|s|m)$/.exec(texte.trim());
  if (!m) return NaN;
  const v = Number(m[1]);
  return { us: v / 1000, ms: v, s: v * 1000, m: v * 60000 }[m[2]];
}

function wrk(url, clients, jeton) {
  const args = ['-t', String(Math.min(clients, 2)), '-c', String(clients), '-d', DUREE, '--latency'];
  if (jeton) args.push('-H', `Authorization: Bearer ${jeton}`);
  args.push(url);
  const r = spawnSync('wrk', args, { encoding: 'utf8' });
  const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(r.stdout)?.[1] ?? NaN);
  const p99 = enMs(/\n\s+99%\s+(\S+)/.exec(r.stdout)?.[1] ?? '');
  const erreurs = /Socket errors:[^\n]*|Non-2xx[^\n]*/g.exec(r.stdout)?.[0];
  return { rps, p99, erreurs };
}

function memoire(pid, champ) {
  try {
    const m = new RegExp(`${champ}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) / 1024 : NaN;
  } catch {
    return NaN;
  }
}

if (!existsSync(BANC)) {
  const r = spawnSync('cmake', ['--build', 'build/host', '--target', 'vestra_lan_banc', '-j', '2'], {
    stdio: 'inherit',
  });
  if (r.status !== 0 || !existsSync(BANC)) {
    console.log('Serveur de banc absent : lancez « make build-host » avant ce banc.');
    process.exit(0);
  }
}
// Snapshot of 20 000 records: plain and gzip sizes, and what an idle (304) pull costs.
spawnSync(BANC, ['--tailles', '--enregistrements', '20000'], { stdio: 'inherit' });

if (!commande('wrk') && !installer(['wrk'])) {
  console.log('wrk indisponible : banc de charge du serveur Wi-Fi ignoré.');
  process.exit(0);
}
const NGINX = commande('nginx') || (existsSync('/usr/sbin/nginx') ? '/usr/sbin/nginx' : '');
let nginxBinaire = NGINX;
if (!nginxBinaire && installer(['nginx-light']))
  nginxBinaire = existsSync('/usr/sbin/nginx') ? '/usr/sbin/nginx' : commande('nginx');

const temp = mkdtempSync(join(tmpdir(), 'vestra-banc-lan-'));
const serveur = spawn(BANC, ['--enregistrements', '5000'], { stdio: ['pipe', 'pipe', 'inherit'] });
let nginx = null;
try {
  const ligne = await new Promise((resoudre, rejeter) => {
    let tampon = '';
    serveur.stdout.on('data', (d) => {
      tampon += d;
      const i = tampon.indexOf('\n');
      if (i >= 0) resoudre(tampon.slice(0, i));
    });
    serveur.once('exit', (code) => rejeter(new Error(`serveur de banc arrêté (${code})`)));
  });
  const { jeton, pid, port } = JSON.parse(ligne);
  const rssDepart = memoire(pid, 'VmRSS');

  // The same bodies, served by nginx from files.
  const www = join(temp, 'www');
  mkdirSync(join(www, 'api/wifi'), { recursive: true });
  const info = (await requete(port, '/api/wifi/info')).corps;
  const snapshot = (await requete(port, '/api/wifi/snapshot', jeton)).corps;
  writeFileSync(join(www, 'api/wifi/info'), info);
  writeFileSync(join(www, 'api/wifi/snapshot'), snapshot);
  afficher('Corps de /api/wifi/snapshot (5 000 fiches)', snapshot.length / 1024, 'Ko');
  let portNginx = 0;
  if (nginxBinaire) {
    portNginx = await portLibre();
    mkdirSync(join(temp, 'corps'));
    writeFileSync(
      join(temp, 'nginx.conf'),
      `${process.getuid && process.getuid() === 0 ? 'user root;\n' : ''}worker_processes 2;
daemon off;
pid ${temp}/nginx.pid;
error_log ${temp}/erreurs.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  client_body_temp_path ${temp}/corps;
  default_type "application/json; charset=utf-8";
  server { listen 127.0.0.1:${portNginx}; root ${www}; location / { } }
}
`,
    );
    nginx = spawn(nginxBinaire, ['-p', temp, '-c', join(temp, 'nginx.conf'), '-e', join(temp, 'erreurs.log')], {
      stdio: 'inherit',
    });
    for (let i = 0; i < 50; i++) {
      const ok = await requete(portNginx, '/api/wifi/info').then(
        (r) => r.corps === info,
        () => false,
      );
      if (ok) break;
      await new Promise((r) => setTimeout(r, 100));
    }
  } else {
    console.log('nginx indisponible : pas de comparaison.');
  }

  const cibles = [
    { nom: 'info', chemin: '/api/wifi/info', jeton: '' },
    { nom: 'snapshot', chemin: '/api/wifi/snapshot', jeton },
  ];
  let rssAvant64 = NaN;
  const resultats = {};
  for (const clients of [1, 16, 64]) {
    if (clients === 64) rssAvant64 = memoire(pid, 'VmRSS');
    for (const c of cibles) {
      for (const [qui, p] of [
        ['vestra', port],
        ['nginx', portNginx],
      ]) {
        if (!p) continue;
        const mesures = [];
        for (let i = 0; i < REPETITIONS; i++)
          mesures.push(wrk(`http://127.0.0.1:${p}${c.chemin}`, clients, qui === 'vestra' ? c.jeton : ''));
        const rps = mediane(mesures.map((m) => m.rps));
        const p99 = mediane(mesures.map((m) => m.p99));
        resultats[`${qui}-${c.nom}-${clients}`] = rps;
        const erreurs = mesures.map((m) => m.erreurs).filter(Boolean)[0];
        afficher(`${qui.padEnd(6)} GET /api/wifi/${c.nom} ${String(clients).padStart(2)} clients`, rps, 'req/s');
        afficher(`${qui.padEnd(6)} GET /api/wifi/${c.nom} ${String(clients).padStart(2)} clients, p99`, p99, 'ms');
        if (erreurs) console.log(`   (${erreurs.trim()})`);
      }
    }
  }
  if (portNginx) {
    for (const clients of [1, 16, 64]) {
      const ratio = resultats[`vestra-info-${clients}`] / resultats[`nginx-info-${clients}`];
      afficher(`Débit /api/wifi/info rapporté à nginx, ${clients} clients`, ratio * 100, '%', '>= 50 %');
    }
  }
  const pic = memoire(pid, 'VmHWM');
  afficher('Mémoire résidente du serveur au départ (5 000 fiches)', rssDepart, 'Mo');
  afficher('Pic de mémoire résidente du serveur', pic, 'Mo');
  afficher('Croissance mémoire pendant les passes à 64 clients (au plus)', pic - rssAvant64, 'Mo', '< 30 Mo');

  // Slow clients: 100 connections that sent half a request and wait.
  const seules = [];
  for (let i = 0; i < 30; i++) seules.push((await requete(port, '/api/wifi/info')).ms);
  const lents = [];
  for (let i = 0; i < 100; i++) {
    lents.push(
      await new Promise((resoudre) => {
        const s = net.connect(port, '127.0.0.1', () => {
          s.write('GET /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n');
          resoudre(s);
        });
        s.on('error', () => {});
      }),
    );
  }
  await new Promise((r) => setTimeout(r, 200));
  const avecLents = [];
  for (let i = 0; i < 30; i++) avecLents.push((await requete(port, '/api/wifi/info')).ms);
  for (const s of lents) s.destroy();
  afficher('Requête fraîche sans clients lents (médiane)', mediane(seules), 'ms');
  afficher('Requête fraîche avec 100 clients lents (médiane)', mediane(avecLents), 'ms');
  afficher('Requête fraîche avec 100 clients lents (pire)', Math.max(...avecLents), 'ms');
  afficher(
    'Retard dû aux 100 clients lents (médiane)',
    Math.max(0, mediane(avecLents) - mediane(seules)),
    'ms',
    '<= 50 ms',
  );
} finally {
  serveur.stdin.end();
  if (nginx) nginx.kill('SIGQUIT');
  await new Promise((r) => setTimeout(r, 300));
  if (serveur.exitCode === null) serveur.kill('SIGKILL');
  if (nginx && nginx.exitCode === null) nginx.kill('SIGKILL');
  rmSync(temp, { recursive: true, force: true });
}
