// Lints each fixture with the page's ESLint configuration, as the page file it stands for, in one
// process, and prints as JSON the rules each case breaks: { "<case>": ["<rule>", ...] }. Run with
// ../dependencyRules/typescriptForCruiser.mjs imported first (the test does), for the TypeScript
// parser.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";

const ui = fileURLToPath(new URL("../../", import.meta.url));
const fixtures = fileURLToPath(new URL("./fixtures/", import.meta.url));
const cases = JSON.parse(process.argv[2]);
const eslint = new ESLint({ cwd: ui });

const broken = {};
for (const [name, { fixture, as }] of Object.entries(cases)) {
  const [result] = await eslint.lintText(readFileSync(fixtures + fixture, "utf8"), { filePath: ui + as });
  broken[name] = [...new Set(result.messages.map((message) => message.ruleId ?? `fatal: ${message.message}`))].sort();
}
console.log(JSON.stringify(broken));
