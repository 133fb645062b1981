import { defineConfig } from 'vite';

export default defineConfig({
  // Relative asset URLs: the page works from whatever folder the desktop shell serves.
  base: './',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // Nothing becomes a data: URL; the core module in particular must stay a file.
    assetsInlineLimit: 0,
  },
});
