import { mkdirSync, writeFileSync } from 'node:fs';
import { relative } from 'node:path';
import { defineConfig, type Plugin } from 'vitest/config';
import react from '@vitejs/plugin-react';
import produit from './produit.json' with { type: 'json' };

// The page's own content policy may reach the maker's site (updates), the desktop
// scheme and this computer's loopback hosts, nothing else. The maker's host comes
// from produit.json, like the host's own header policy.
function politiqueConnexions(): Plugin {
  const hote = produit.hoteMaj.replace(/^www\./, '');
  const origines = [
    "'self'",
    ...(hote ? [`https://${hote}`, `https://www.${hote}`] : []),
    'vestra://app',
    'http://127.0.0.1:*',
    'http://localhost:*',
    'https://127.0.0.1:*',
    'https://localhost:*',
    'ws://127.0.0.1:*',
    'ws://localhost:*',
  ];
  return {
    name: 'vestra-politique-connexions',
    transformIndexHtml: (html) => html.replace('%CONNEXIONS%', origines.join(' ')),
  };
}

// Lists the source modules the first screen loads (the entry chunk and what it imports
// statically), so a check can keep screens past the lock screen out of start-up.
function modulesDemarrage(): Plugin {
  return {
    name: 'vestra-modules-demarrage',
    apply: 'build',
    generateBundle(_options, paquet) {
      const morceaux = Object.values(paquet).filter((m) => m.type === 'chunk');
      const parNom = new Map(morceaux.map((m) => [m.fileName, m]));
      const vus = new Set<string>();
      const aVoir = morceaux.filter((m) => m.isEntry).map((m) => m.fileName);
      const modules: string[] = [];
      while (aVoir.length) {
        const nom = aVoir.pop() as string;
        const m = parNom.get(nom);
        if (!m || vus.has(nom)) continue;
        vus.add(nom);
        modules.push(...Object.keys(m.modules).map((f) => relative(process.cwd(), f)));
        aVoir.push(...m.imports);
      }
      mkdirSync('build', { recursive: true });
      writeFileSync('build/modules-demarrage.json', JSON.stringify({ morceaux: [...vus], modules }, null, 1));
    },
  };
}

// Relative base: the same build is served from the desktop scheme, the loopback
// headless server and the LAN team server.
export default defineConfig({
  root: 'app',
  base: './',
  publicDir: '../assets',
  plugins: [react(), politiqueConnexions(), modulesDemarrage()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: ['es2020', 'chrome100', 'safari15'],
    chunkSizeWarningLimit: 4096,
  },
  test: {
    root: '.',
    include: ['app/**/*.test.ts', 'app/**/*.test.tsx'],
    environment: 'node',
    setupFiles: ['app/test-setup.ts'],
    testTimeout: 60000,
    pool: 'forks',
    maxWorkers: 2,
  },
});
