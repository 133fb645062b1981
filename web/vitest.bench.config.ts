import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['bench/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 120_000,
    // One benchmark file at a time, so that no two compete for the processor.
    fileParallelism: false,
    // Results go straight to the terminal, without per-test console headers.
    disableConsoleIntercept: true,
  },
});
