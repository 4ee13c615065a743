// Each folder rule of .dependency-cruiser.cjs, tried on a small tree (fixtures/<rule>/src) that
// breaks that rule alone.
import { spawnSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";

// The page's tests run from ui/.
const ui = process.cwd();
const here = resolve(ui, "scripts/dependencyRules");
const rules = (
  createRequire(import.meta.url)(resolve(ui, ".dependency-cruiser.cjs")) as { forbidden: { name: string }[] }
).forbidden.map((rule) => rule.name);

let broken: Record<string, string[]> = {};

// One process cruises every fixture: starting the cruiser once per fixture is slow.
beforeAll(() => {
  const run = spawnSync(
    process.execPath,
    ["--import", resolve(here, "typescriptForCruiser.mjs"), resolve(here, "cruiseFixtures.mjs")],
    {
      cwd: ui,
      encoding: "utf8",
    },
  );
  if (run.status !== 0) throw new Error(`cruising the fixtures failed: ${run.stderr}`);
  broken = JSON.parse(run.stdout) as Record<string, string[]>;
}, 180_000);

test("every rule has a fixture and every fixture is named after a rule", () => {
  expect(readdirSync(resolve(here, "fixtures")).sort()).toEqual([...rules].sort());
});

test.each(rules)("the fixture %s breaks that rule and no other", (rule) => {
  expect(broken[rule]).toEqual([rule]);
});
