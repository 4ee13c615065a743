// Cruises each fixture tree with the page's rules in one process and prints, as JSON, the names of
// the rules each one breaks: { "<fixture>": ["<rule>", ...] }. Run with typescriptForCruiser.mjs
// imported first (the test does).
import { readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { cruise } from "dependency-cruiser";

const require = createRequire(import.meta.url);
const fixtures = fileURLToPath(new URL("./fixtures/", import.meta.url));
const { forbidden, options } = require("../../.dependency-cruiser.cjs");

const broken = {};
for (const fixture of readdirSync(fixtures).sort()) {
  const result = await cruise(["src"], { ...options, baseDir: fixtures + fixture, validate: true, ruleSet: { forbidden } });
  broken[fixture] = [...new Set(result.output.summary.violations.map((violation) => violation.rule.name))].sort();
}
console.log(JSON.stringify(broken));
