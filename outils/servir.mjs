// Serves dist/ on the loopback only, for `make run` when no desktop window is used
// and for the end-to-end tests. Usage: node outils/servir.mjs [port]
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};

export function creerServeur(racine) {
  const base = resolve(racine);
  return createServer(async (req, res) => {
    try {
      const chemin = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      const relatif = normalize(chemin === '/' ? '/index.html' : chemin);
      const fichier = join(base, relatif);
      if (fichier !== base && !fichier.startsWith(base + sep)) {
        res.writeHead(403).end();
        return;
      }
      const info = await stat(fichier).catch(() => null);
      if (!info || !info.isFile()) {
        res.writeHead(404).end('Introuvable');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[extname(fichier)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(await readFile(fichier));
    } catch {
      res.writeHead(400).end();
    }
  });
}

/** Starts a server on 127.0.0.1; port 0 picks a free one. Resolves to { serveur, url }. */
export function demarrer(racine, port) {
  const serveur = creerServeur(racine);
  return new Promise((ok, ko) => {
    serveur.once('error', ko);
    serveur.listen(port, '127.0.0.1', () => {
      const adresse = serveur.address();
      ok({ serveur, url: `http://127.0.0.1:${adresse.port}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const port = Number(process.argv[2] ?? 47819);
  const racine = join(fileURLToPath(new URL('..', import.meta.url)), 'dist');
  const { url } = await demarrer(racine, port);
  console.log(`Page : ${url}`);
  console.log('Ouvrez cette adresse dans un navigateur. Ctrl+C pour arrêter.');
}
