// dependency-cruiser and ESLint's TypeScript parser read TypeScript through the compiler's JavaScript
// API, which the page's own TypeScript (7, a native program) no longer ships. They get TypeScript 6
// (pinned in package.json as "typescript6") under the name they ask for, through both the import
// and the require resolver; nothing else in the process sees the swap.
//
//   node --import ./scripts/dependencyRules/typescriptForCruiser.mjs node_modules/dependency-cruiser/bin/dependency-cruise.mjs ...
//   node --import ./scripts/dependencyRules/typescriptForCruiser.mjs node_modules/eslint/bin/eslint.js ...
import Module, { register } from "node:module";
import { swappedSpecifier } from "./typescriptSwap.mjs";

register("./typescriptSwap.mjs", import.meta.url);

const resolveFilename = Module._resolveFilename;
Module._resolveFilename = function (request, parent, ...rest) {
  return resolveFilename.call(this, swappedSpecifier(request, parent?.filename), parent, ...rest);
};
