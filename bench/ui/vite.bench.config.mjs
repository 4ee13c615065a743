// Bundles the change-set bench into one node module; nothing of the page's own build applies.
export default {
  logLevel: "error",
  build: {
    ssr: new URL("./changesetBench.ts", import.meta.url).pathname,
    emptyOutDir: true,
    minify: false,
    rolldownOptions: { output: { entryFileNames: "changesetBench.mjs" } },
  },
};
