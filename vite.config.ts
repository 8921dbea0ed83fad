import { defineConfig, type Plugin } from 'vitest/config';
import react from '@vitejs/plugin-react';
import produit from './produit.json';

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

// Relative base: the same build is served from the desktop scheme, the loopback
// headless server and the LAN team server.
export default defineConfig({
  root: 'app',
  base: './',
  publicDir: '../assets',
  plugins: [react(), politiqueConnexions()],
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
