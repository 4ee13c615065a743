// The import resolver's half of the TypeScript swap (see typescriptForCruiser.mjs), also used by its
// require half: requests for "typescript" made from dependency-cruiser's own files, or from the
// TypeScript parser that ESLint reads the page with (and its helper library), go to "typescript6".
const SWAPPED = ["/node_modules/dependency-cruiser/", "/node_modules/@typescript-eslint/", "/node_modules/ts-api-utils/"];

export function swappedSpecifier(specifier, parent) {
  const fromReader = typeof parent === "string" && SWAPPED.some((folder) => parent.includes(folder));
  if (!fromReader || !(specifier === "typescript" || specifier.startsWith("typescript/"))) return specifier;
  return "typescript6" + specifier.slice("typescript".length);
}

export async function resolve(specifier, context, next) {
  return next(swappedSpecifier(specifier, context.parentURL), context);
}
