// The page's folder rules. Imports flow one way: the app (the entry and window/) uses actions/,
// actions use the feature folders, and features use the shared folders, whose base is the library
// model. Nothing imports upwards and no module reaches itself again through its imports.
// The feature folders stand in ranks (the README's Layout names them): a feature imports only
// features of a lower rank, so no edge between two features is left unchecked.
// Each rule is tried on a small tree of its own in scripts/dependencyRules/fixtures/.

const APP = "^src/(main|App)\\.tsx$|^src/window/";
const ACTIONS = "^src/actions/";
const FEATURE_RANKS = [
  ["refresh", "search", "media", "stories", "settings", "close", "help", "editing"],
  ["articles"],
  ["sources", "reader", "catalog"],
  ["site", "storage"],
  ["data"],
];
const folders = (names) => `^src/(${names.join("|")})/`;
const FEATURES = folders(FEATURE_RANKS.flat());
// The development entry's fixtures: a fake host filled with sample records, for the dev page only.
const DEV = "^src/dev/";
const SHARED = "^src/(host|texts|look|layout|library|bootstrap|persistence|feedback|clock|testing)/";
const LIBRARY = "^src/library/";
const CLOCK = "^src/clock/";
// The kits that draw React into the tests' document.
const TEST_KITS = "^src/testing/";
// Tests and their kits, the only users of the fake clock.
const TESTS = "\\.test\\.tsx?$|TestKit\\.tsx?$";

module.exports = {
  forbidden: [
    {
      name: "no-circular",
      comment: "A module must not reach itself again through its imports.",
      severity: "error",
      from: {},
      to: { circular: true },
    },
    {
      name: "no-folder-loop",
      comment: "Two folders must not import each other, even through modules that form no loop themselves.",
      severity: "error",
      scope: "folder",
      from: { path: "^src/" },
      to: { circular: true },
    },
    {
      name: "no-import-of-the-app",
      comment: "Only the app itself uses the window and the page entry; everything else is given what it needs.",
      severity: "error",
      from: { path: [ACTIONS, FEATURES, SHARED, DEV] },
      to: { path: APP },
    },
    {
      name: "no-import-of-actions",
      comment: "Actions use the features and shared folders, never the other way round; a pane gets its actions handed in.",
      severity: "error",
      from: { path: [FEATURES, SHARED] },
      to: { path: ACTIONS },
    },
    {
      name: "shared-knows-no-feature",
      comment:
        "The shared folders (host, texts, look, layout, library model, bootstrap, persistence, feedback, clock, testing) serve every feature and import none.",
      severity: "error",
      from: { path: SHARED },
      to: { path: FEATURES },
    },
    {
      name: "library-model-is-the-base",
      comment: "The library model imports no other folder of the page.",
      severity: "error",
      from: { path: LIBRARY },
      to: { path: "^src/", pathNot: LIBRARY },
    },
    {
      name: "the-clock-stands-alone",
      comment: "The page's clock is the seam every folder reads the time through; it imports no other folder.",
      severity: "error",
      from: { path: CLOCK },
      to: { path: "^src/", pathNot: CLOCK },
    },
    {
      name: "fake-clock-in-tests-only",
      comment: "The fake clock is for tests: the page itself runs on the one system clock appRuntime makes.",
      severity: "error",
      from: { path: "^src/", pathNot: TESTS },
      to: { path: "^src/clock/fakeClock\\.ts$" },
    },
    {
      name: "test-kits-in-tests-only",
      comment: "The test kits draw into the tests' document; the page itself never uses them.",
      severity: "error",
      from: { path: "^src/", pathNot: TESTS },
      to: { path: TEST_KITS },
    },
    {
      name: "dev-fixtures-stay-out",
      comment: "The development fixtures are for the development entry alone; no feature, shared folder or action uses them.",
      severity: "error",
      from: { path: [ACTIONS, FEATURES, SHARED] },
      to: { path: DEV },
    },
    {
      name: "dev-fixtures-use-shared-only",
      comment: "The development fixtures fill a fake host with sample records; they need no feature or action.",
      severity: "error",
      from: { path: DEV },
      to: { path: [ACTIONS, FEATURES] },
    },
    // A feature of rank N imports no feature of rank N or above but itself (the top rank, while it
    // holds one feature alone, has nothing to refuse).
    ...FEATURE_RANKS.flatMap((rank, index) => {
      const sameOrAbove = FEATURE_RANKS.slice(index).flat();
      if (sameOrAbove.length < 2) return [];
      return [
        {
          name: `feature-rank-${index}-imports-lower-ranks-only`,
          comment: `${rank.join(", ")} import only the features of the ranks below theirs.`,
          severity: "error",
          from: { path: folders(rank) },
          to: { path: folders(sameOrAbove), pathNot: "^src/$1/" },
        },
      ];
    }),
    {
      name: "no-unknown-folder",
      comment: "Every folder of the page has its place in the rules above.",
      severity: "error",
      from: { path: "^src/" },
      to: { path: "^src/[^/]+/", pathNot: [APP, ACTIONS, FEATURES, SHARED, DEV] },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    exclude: { path: "node_modules" },
    // Type-only imports are edges too: a loop of types is still a loop between folders.
    tsPreCompilationDeps: true,
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js", ".mjs"] },
  },
};
