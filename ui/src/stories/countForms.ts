// The count forms of the story texts: one or two English forms, three Russian ones.

import type { Locale } from "../library/records";

export type RussianForms = readonly [one: string, few: string, many: string];
export type EnglishForms = readonly [one: string, other: string];

export function countForm(count: number, locale: Locale, russian: RussianForms, english: EnglishForms): string {
  if (locale === "en") return count === 1 ? english[0] : english[1];
  const hundreds = Math.abs(count) % 100;
  const tens = Math.abs(count) % 10;
  if (hundreds >= 11 && hundreds <= 14) return russian[2];
  if (tens === 1) return russian[0];
  if (tens >= 2 && tens <= 4) return russian[1];
  return russian[2];
}

/** "3 ИСТОЧНИКА" / "3 SOURCES": the sources of a story. */
export function sourceCount(count: number, locale: Locale): string {
  return `${count} ${countForm(count, locale, ["ИСТОЧНИК", "ИСТОЧНИКА", "ИСТОЧНИКОВ"], ["SOURCE", "SOURCES"])}`;
}

/** "3 ВЕРСИИ" / "3 VERSIONS": the versions a collapsed story can show. */
export function versionCount(count: number, locale: Locale): string {
  return `${count} ${countForm(count, locale, ["ВЕРСИЮ", "ВЕРСИИ", "ВЕРСИЙ"], ["VERSION", "VERSIONS"])}`;
}
