import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

const require = createRequire(import.meta.url);

// The three interface fonts and their licence texts, taken from their npm packages and served at
// /fonts/ (the stylesheet's font faces point there; the host embeds them with the rest).
const FONT_FILES: Record<string, string> = {
  "fonts/PTMono-Regular.ttf": "@expo-google-fonts/pt-mono/400Regular/PTMono_400Regular.ttf",
  "fonts/OFL-PTMono.txt": "@expo-google-fonts/pt-mono/LICENSE_FONT",
  "fonts/JetBrainsMono-Variable.ttf": "@expo-google-fonts/jetbrains-mono/400Regular/JetBrainsMono_400Regular.ttf",
  "fonts/OFL-JetBrainsMono.txt": "@expo-google-fonts/jetbrains-mono/LICENSE_FONT",
  "fonts/IBMPlexMono-Regular.ttf": "@expo-google-fonts/ibm-plex-mono/400Regular/IBMPlexMono_400Regular.ttf",
  "fonts/OFL-IBMPlexMono.txt": "@expo-google-fonts/ibm-plex-mono/LICENSE_FONT",
};

function interfaceFonts(): Plugin {
  const read = (fileName: string) => readFileSync(require.resolve(FONT_FILES[fileName]!));
  return {
    name: "kavri-interface-fonts",
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const fileName = (request.url ?? "").split("?")[0]!.replace(/^\//, "");
        if (!(fileName in FONT_FILES)) return next();
        response.setHeader("Content-Type", fileName.endsWith(".ttf") ? "font/ttf" : "text/plain; charset=utf-8");
        response.end(read(fileName));
      });
    },
    generateBundle() {
      for (const fileName of Object.keys(FONT_FILES)) this.emitFile({ type: "asset", fileName, source: read(fileName) });
    },
  };
}

// The build writes desktop-dist/ beside the host project; the host embeds exactly that folder:
// index.html, one script bundle and one stylesheet under /assets/, scripts loaded on demand under
// /assets/<name>-<hash>.js, and the fonts under /fonts/.
export default defineConfig({
  plugins: [react(), interfaceFonts()],
  base: "/",
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "../desktop-dist",
    emptyOutDir: true,
    assetsDir: "assets",
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        // With one stylesheet for the whole page it is named after the page, like the script.
        assetFileNames: (asset) =>
          (asset.names[0] ?? "").endsWith(".css") ? "assets/index-[hash][extname]" : "assets/[name]-[hash][extname]",
      },
    },
  },
  worker: {
    format: "es",
    rolldownOptions: { output: { entryFileNames: "assets/[name]-[hash].js" } },
  },
  test: {
    globals: true,
    // Tests wait for what they need; this bound only has to fit a loaded two-core machine, where
    // rendering the whole window in jsdom several times over can take longer than five seconds.
    testTimeout: 30_000,
    // Setting up a jsdom document costs a test file several times what its pure logic takes, so
    // only what draws or reads a document gets one: the components' tests (.tsx), and the few .ts
    // tests that say `// @vitest-environment jsdom` in their first line. The rest run in node.
    projects: [
      {
        extends: true,
        test: { name: "logic", environment: "node", include: ["src/**/*.test.ts", "scripts/**/*.test.ts"] },
      },
      { extends: true, test: { name: "dom", environment: "jsdom", include: ["src/**/*.test.tsx"] } },
    ],
  },
});
