// Bundles the backup benchmark's page side into one browser module and the page's backup worker
// beside it; nothing of the page's own build applies.
import { fileURLToPath } from "node:url";

export default {
  logLevel: "error",
  build: {
    lib: { entry: fileURLToPath(new URL("./backupBench.ts", import.meta.url)), formats: ["es"], fileName: () => "backupBench.js" },
    emptyOutDir: true,
    minify: true,
  },
  worker: { format: "es", rolldownOptions: { output: { entryFileNames: "[name].js" } } },
  define: { "process.env.NODE_ENV": '"production"' },
};
