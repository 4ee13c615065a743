// The page's ESLint rules (eslint.config.js), each tried on a small fixture linted as the page file
// it stands for: what the rule refuses, and what it lets through.
import { spawnSync } from "node:child_process";
import { resolve } from "node:path";

// The page's tests run from ui/.
const ui = process.cwd();
const here = resolve(ui, "scripts/lintRules");

const CASES: Record<string, { fixture: string; as: string; breaks: string[] }> = {
  "a feature reading the time itself": {
    fixture: "readsTheTime.ts",
    as: "src/articles/listView.ts",
    breaks: ["no-restricted-syntax"],
  },
  "the clock reading the time": { fixture: "readsTheTime.ts", as: "src/clock/clock.ts", breaks: [] },
  "a test waiting on the real time": { fixture: "readsTheTime.ts", as: "src/articles/listView.test.ts", breaks: [] },
  "a feature making dates of given times": { fixture: "givenTimes.ts", as: "src/articles/listView.ts", breaks: [] },
  "a hook called on some renders only": {
    fixture: "hookInCondition.tsx",
    as: "src/articles/Pane.tsx",
    breaks: ["react-hooks/rules-of-hooks"],
  },
  "a memo leaving out a value it reads": {
    fixture: "partialDependencies.tsx",
    as: "src/articles/Count.tsx",
    breaks: ["react-hooks/exhaustive-deps"],
  },
  "a memo listing every value it reads": { fixture: "fullDependencies.tsx", as: "src/articles/Count.tsx", breaks: [] },
};

let broken: Record<string, string[]> = {};

// One process lints every fixture: starting ESLint once per fixture is slow.
beforeAll(() => {
  const run = spawnSync(
    process.execPath,
    [
      "--import",
      resolve(ui, "scripts/dependencyRules/typescriptForCruiser.mjs"),
      resolve(here, "lintFixtures.mjs"),
      JSON.stringify(CASES),
    ],
    { cwd: ui, encoding: "utf8" },
  );
  if (run.status !== 0) throw new Error(`linting the fixtures failed: ${run.stderr}`);
  broken = JSON.parse(run.stdout) as Record<string, string[]>;
}, 180_000);

test.each(Object.entries(CASES))("%s", (name, { breaks }) => {
  expect(broken[name]).toEqual(breaks);
});
