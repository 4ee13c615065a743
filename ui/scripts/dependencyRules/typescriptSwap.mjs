// The import resolver's half of the TypeScript swap (see typescriptForCruiser.mjs), also used by its
// require half: requests for "typescript" made from dependency-cruiser's own files go to
// "typescript6".
export function swappedSpecifier(specifier, parent) {
  const fromCruiser = typeof parent === "string" && parent.includes("/node_modules/dependency-cruiser/");
  if (!fromCruiser || !(specifier === "typescript" || specifier.startsWith("typescript/"))) return specifier;
  return "typescript6" + specifier.slice("typescript".length);
}

export async function resolve(specifier, context, next) {
  return next(swappedSpecifier(specifier, context.parentURL), context);
}
