// Builds a small page from a test entry (app modules exposed on window) and serves it
// on the loopback, so real-engine behaviour can be checked and measured in Chromium.
import { build } from 'vite';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { demarrer } from './servir.mjs';

export async function servirEntree(entree) {
  const dossier = mkdtempSync(join(tmpdir(), 'vestra-banc-'));
  await build({
    configFile: false,
    logLevel: 'silent',
    root: process.cwd(),
    build: {
      outDir: dossier,
      emptyOutDir: true,
      minify: false,
      target: 'es2020',
      lib: { entry: resolve(entree), formats: ['es'], fileName: () => 'entree.js' },
    },
  });
  writeFileSync(
    join(dossier, 'index.html'),
    '<!doctype html><meta charset="utf-8"><title>chargement</title><script type="module" src="./entree.js"></script>',
  );
  const { serveur, url } = await demarrer(dossier, 0);
  return { url, fermer: () => new Promise((ok) => serveur.close(() => ok())) };
}
