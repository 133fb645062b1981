import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['bench/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 120_000,
    // Results go straight to the terminal, without per-test console headers.
    disableConsoleIntercept: true,
  },
});
