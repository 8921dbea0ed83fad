import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Relative base: the same build is served from the desktop scheme, the loopback
// headless server and the LAN team server.
export default defineConfig({
  root: 'app',
  base: './',
  publicDir: '../assets',
  plugins: [react()],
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
