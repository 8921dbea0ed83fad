// Load figures of the LAN team server on loopback: requests per second and p99 latency
// of GET /api/wifi/info and GET /api/wifi/snapshot (5 000 records) at 1, 16 and 64
// concurrent clients, beside nginx serving the same bodies with "Connection: close";
// the server's peak memory; and whether 100 idle (slow) connections delay a fresh
// request. Then, against a server with its own connection caps, what strangers on the
// Wi-Fi cost: the resident memory while 128 addresses each send a large hostile body
// at once (and after), and a phone's requests from 127.0.0.2 while 500 slow connections
// come from 127.0.0.1. Everything runs on 127.0.0.0/8. wrk and nginx are installed for
// this bench only.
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

// The bench server's first line: {"jeton","pid","port"}.
function premiereLigne(processus) {
  return new Promise((resoudre, rejeter) => {
    let tampon = '';
    processus.stdout.on('data', (d) => {
      tampon += d;
      const i = tampon.indexOf('\n');
      if (i >= 0) resoudre(JSON.parse(tampon.slice(0, i)));
    });
    processus.once('exit', (code) => rejeter(new Error(`serveur de banc arrêté (${code})`)));
  });
}

// One GET from a chosen loopback address; resolves with { ms, code } (code 0: no answer).
function requeteDepuis(adresse, port, chemin) {
  return new Promise((resoudre) => {
    const debut = process.hrtime.bigint();
    const morceaux = [];
    const s = net.connect({ port, host: '127.0.0.1', localAddress: adresse }, () => {
      s.write(`GET ${chemin} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`);
    });
    s.on('data', (d) => morceaux.push(d));
    s.on('error', () => {});
    s.on('close', () => {
      const brut = Buffer.concat(morceaux).toString('latin1');
      const code = /^HTTP\/1\.1 (\d{3})/.exec(brut)?.[1];
      resoudre({ ms: Number(process.hrtime.bigint() - debut) / 1e6, code: code ? Number(code) : 0 });
    });
  });
}

// A hostile body from `adresse`: the head announces `taille` bytes of "[{},{},…]" and
// the body follows as fast as the server takes it. Resolves once the server closed.
function corpsHostile(adresse, port, chemin, taille) {
  return new Promise((resoudre) => {
    const s = net.connect({ port, host: '127.0.0.1', localAddress: adresse }, () => {
      s.write(`POST ${chemin} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ${taille}\r\n\r\n[`);
      const morceau = Buffer.from('{},'.repeat(21845));
      let envoye = 1;
      const suite = () => {
        while (envoye < taille - 1) {
          const n = Math.min(morceau.length, taille - 1 - envoye);
          envoye += n;
          if (!s.write(n === morceau.length ? morceau : morceau.subarray(0, n))) return s.once('drain', suite);
        }
        s.write('{}]'.slice(0, Math.max(0, taille - envoye)));
      };
      suite();
    });
    s.on('data', () => {});
    s.on('error', () => {});
    s.on('close', () => resoudre());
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

// Strangers on the Wi-Fi (needs neither wrk nor nginx). LAN_BANC_HOSTILE_SEUL=1 stops after it.
await bancHostile();
if (process.env.LAN_BANC_HOSTILE_SEUL) process.exit(0);

if (!commande('wrk') && !installer(['wrk'])) {
  console.log('wrk indisponible : banc de charge du serveur Wi-Fi ignoré.');
  process.exit(0);
}
const NGINX = commande('nginx') || (existsSync('/usr/sbin/nginx') ? '/usr/sbin/nginx' : '');
let nginxBinaire = NGINX;
if (!nginxBinaire && installer(['nginx-light']))
  nginxBinaire = existsSync('/usr/sbin/nginx') ? '/usr/sbin/nginx' : commande('nginx');

const temp = mkdtempSync(join(tmpdir(), 'vestra-banc-lan-'));
// The load passes come from one address: their server lets it hold every connection.
const serveur = spawn(BANC, ['--enregistrements', '5000', '--par-adresse', '1024'], {
  stdio: ['pipe', 'pipe', 'inherit'],
});
let nginx = null;
try {
  const { jeton, pid, port } = await premiereLigne(serveur);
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

// Strangers on the Wi-Fi, against a server with its own caps (a few records only, so
// that its memory at rest is small beside what the bodies could cost).
async function bancHostile() {
  const hostile = spawn(BANC, ['--enregistrements', '100'], { stdio: ['pipe', 'pipe', 'inherit'] });
  try {
    const { pid, port, jeton } = await premiereLigne(hostile);
    for (let i = 0; i < 20; i++) await requeteDepuis('127.0.0.2', port, '/api/wifi/info');
    const depart = memoire(pid, 'VmRSS');
    const picAvant = memoire(pid, 'VmHWM');

    // 128 addresses at once, each one large body to each endpoint that takes one.
    const adresses = Array.from({ length: 128 }, (_, i) => `127.0.3.${i + 1}`);
    for (const [chemin, taille] of [
      ['/api/wifi/login', 4 << 20],
      ['/api/wifi/rejoindre', 8 << 10],
      ['/api/wifi/mutate', 4 << 20],
    ]) {
      await Promise.all(adresses.map((a) => corpsHostile(a, port, chemin, taille)));
    }
    // The same with a session: a change's body is read, up to its cap.
    await Promise.all(
      adresses.map(
        (a) =>
          new Promise((resoudre) => {
            const corps = `[${'{},'.repeat(45000)}{}]`;
            const s = net.connect({ port, host: '127.0.0.1', localAddress: a }, () => {
              s.end(
                `POST /api/wifi/mutate HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ${jeton}\r\n` +
                  `Content-Length: ${corps.length}\r\n\r\n${corps}`,
              );
            });
            s.on('data', () => {});
            s.on('error', () => {});
            s.on('close', resoudre);
          }),
      ),
    );
    const pic = Math.max(memoire(pid, 'VmHWM'), picAvant) - depart;
    await new Promise((r) => setTimeout(r, 1000));
    const apres = memoire(pid, 'VmRSS') - depart;
    afficher('Mémoire résidente au repos (100 fiches)', depart, 'Mo');
    afficher('Hausse mémoire, 128 corps hostiles en parallèle (pic)', pic, 'Mo', '< 64 Mo');
    afficher('Hausse mémoire une seconde après', apres, 'Mo', 'proche de 0');

    // 500 slow connections from 127.0.0.1, one header line every 3 s; each one closed is
    // opened again half a second later, as a stranger would.
    let actif = true;
    const lents = new Set();
    const ouvrirLent = () => {
      if (!actif) return;
      const s = net.connect({ port, host: '127.0.0.1', localAddress: '127.0.0.1' }, () => {
        s.write('GET /api/wifi/info HTTP/1.1\r\n');
        const minuterie = setInterval(() => s.write('X-Lent: 1\r\n'), 3000);
        s.once('close', () => clearInterval(minuterie));
      });
      lents.add(s);
      s.on('error', () => {});
      s.on('close', () => {
        lents.delete(s);
        setTimeout(ouvrirLent, 500);
      });
    };
    const seules = [];
    for (let i = 0; i < 30; i++) seules.push((await requeteDepuis('127.0.0.2', port, '/api/wifi/info')).ms);
    for (let i = 0; i < 500; i++) ouvrirLent();
    await new Promise((r) => setTimeout(r, 1500));
    const telephone = [];
    for (let i = 0; i < 60; i++) {
      telephone.push(await requeteDepuis('127.0.0.2', port, '/api/wifi/info'));
      await new Promise((r) => setTimeout(r, 100));
    }
    actif = false;
    for (const s of lents) s.destroy();
    const reussies = telephone.filter((r) => r.code === 200);
    afficher('Téléphone (127.0.0.2) seul (médiane)', mediane(seules), 'ms');
    afficher(
      'Téléphone, 500 connexions lentes de 127.0.0.1 (médiane)',
      mediane(telephone.map((r) => r.ms)),
      'ms',
      '< 50 ms',
    );
    afficher('Téléphone, requêtes réussies pendant ces connexions', (100 * reussies.length) / 60, '%', '100 %');
  } finally {
    hostile.stdin.end();
    await new Promise((r) => setTimeout(r, 300));
    if (hostile.exitCode === null) hostile.kill('SIGKILL');
  }
}
