// Bundles the story-clustering bench into one node module; nothing of the page's own build applies.
export default {
  logLevel: "error",
  build: {
    ssr: new URL("./storiesBench.ts", import.meta.url).pathname,
    emptyOutDir: true,
    minify: false,
    rolldownOptions: { output: { entryFileNames: "storiesBench.mjs" } },
  },
};
