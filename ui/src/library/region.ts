// The user's region as the page itself can tell it, and the rule that turns a region into the
// interface language: Russian for Russia, English everywhere else.

import type { Locale } from "./records";

export function localeForRegion(region: unknown): Locale {
  return typeof region === "string" && region.trim().toUpperCase() === "RU" ? "ru" : "en";
}

/** The region subtag of a locale, or of its likely-subtags expansion; empty when there is none. */
export function regionOfLocale(tag: unknown): string {
  if (typeof tag !== "string" || tag.trim() === "") return "";
  try {
    const locale = new Intl.Locale(tag.trim());
    const region = locale.region ?? locale.maximize().region ?? "";
    return region.toUpperCase();
  } catch {
    return "";
  }
}

export function detectRegion(
  language: unknown = typeof navigator === "undefined" ? "" : navigator.language,
  formatterLocale: unknown = Intl.DateTimeFormat().resolvedOptions().locale,
): string {
  return regionOfLocale(language) || regionOfLocale(formatterLocale);
}
