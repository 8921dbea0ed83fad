// The real host without a window, for end-to-end tests and benches: its own home
// folder, a free loopback port, and the page address it prints (with the bridge secret).
// The test build (BINAIRE_HOTE_ESSAI) also reads the update settings of the tests from
// its environment (VESTRA_ESSAI_MAJ_AUTORITE, VESTRA_ESSAI_MAJ_PORT).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const BINAIRE_HOTE = join(process.cwd(), 'build/host/vestra-orvalis');
export const BINAIRE_HOTE_ESSAI = join(process.cwd(), 'build/host/vestra-orvalis-essai');

export async function demarrerHoteSansFenetre({ binaire = BINAIRE_HOTE, env = {} } = {}) {
  if (!existsSync(binaire)) throw new Error(`Hôte introuvable : ${binaire} (make build)`);
  const maison = mkdtempSync(join(tmpdir(), 'vestra-maison-'));
  const hote = spawn(binaire, ['--sans-fenetre', '--port', '0'], {
    env: { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: maison, LANG: 'C.UTF-8', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const adresse = await new Promise((ok, ko) => {
    let sortie = '';
    const delai = setTimeout(() => ko(new Error(`L'hôte n'a pas donné son adresse : ${sortie}`)), 20000);
    const lire = (morceau) => {
      sortie += morceau.toString();
      const m = /Page : (http:\/\/127\.0\.0\.1:\d+\/#pont=[0-9a-f]{64})/.exec(sortie);
      if (m) {
        clearTimeout(delai);
        ok(m[1]);
      }
    };
    hote.stdout.on('data', lire);
    hote.stderr.on('data', lire);
    hote.once('exit', (code) => {
      clearTimeout(delai);
      ko(new Error(`L'hôte s'est arrêté (${code}) : ${sortie}`));
    });
  });
  const arreter = async () => {
    if (hote.exitCode === null && hote.signalCode === null) {
      const fin = new Promise((ok) => hote.once('exit', ok));
      const force = setTimeout(() => hote.kill('SIGKILL'), 5000);
      hote.kill('SIGTERM');
      await fin;
      clearTimeout(force);
    }
    await rm(maison, { recursive: true, force: true, maxRetries: 20, retryDelay: 200 });
  };
  return { hote, adresse, maison, arreter };
}
