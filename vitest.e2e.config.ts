import { defineConfig } from 'vitest/config';

// End-to-end tests drive a real Chromium (and the real host); one file at a time.
export default defineConfig({
  test: {
    root: '.',
    include: ['e2e/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120000,
    hookTimeout: 120000,
    fileParallelism: false,
    pool: 'forks',
  },
});
