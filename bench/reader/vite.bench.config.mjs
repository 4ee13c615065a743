// Bundles the reader benchmark's page side into one browser module; nothing of the page's own
// build applies. The bench lives outside ui/, so its packages are taken from the page's own.
import { fileURLToPath } from "node:url";

const modules = fileURLToPath(new URL("../../ui/node_modules/", import.meta.url));

export default {
  logLevel: "error",
  resolve: {
    alias: [{ find: /^(react|react-dom|@mozilla\/readability|dompurify)(\/.*)?$/, replacement: `${modules}$1$2` }],
  },
  build: {
    lib: { entry: fileURLToPath(new URL("./readerBench.tsx", import.meta.url)), formats: ["es"], fileName: () => "readerBench.js" },
    emptyOutDir: true,
    minify: true,
  },
  define: { "process.env.NODE_ENV": '"production"' },
};
