// The date filter: quick choices and an exact day, tested on each article's local publication date.

import type { Locale } from "../library/records";
import { localeTag, pick } from "../texts/translate";
import { dateKeyOf, localDateKey, noonOfKey, yesterdayKey } from "./dateKey";

export type DateFilter =
  | { readonly mode: "any" }
  | { readonly mode: "today" }
  | { readonly mode: "yesterday" }
  | { readonly mode: "last7" }
  | { readonly mode: "exact"; readonly date: string };

export const ANY_DATE: DateFilter = { mode: "any" };

export function dateFilterMatches(publishedAt: string, filter: DateFilter, now: Date): boolean {
  if (filter.mode === "any") return true;
  const key = localDateKey(publishedAt);
  if (key === "") return false;
  switch (filter.mode) {
    case "today":
      return key === dateKeyOf(now);
    case "yesterday":
      return key === yesterdayKey(now);
    case "exact":
      return key === filter.date;
    case "last7": {
      const time = Date.parse(publishedAt);
      const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 6).getTime();
      const end = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1).getTime();
      return time >= start && time < end;
    }
  }
}

export function dateFilterLabel(filter: DateFilter, locale: Locale): string {
  switch (filter.mode) {
    case "any":
      return pick(locale, "ЛЮБАЯ ДАТА", "ANY DATE");
    case "today":
      return pick(locale, "СЕГОДНЯ", "TODAY");
    case "yesterday":
      return pick(locale, "ВЧЕРА", "YESTERDAY");
    case "last7":
      return pick(locale, "ПОСЛЕДНИЕ 7 ДНЕЙ", "LAST 7 DAYS");
    case "exact": {
      const noon = noonOfKey(filter.date);
      return noon ? noon.toLocaleDateString(localeTag(locale)) : filter.date;
    }
  }
}

/** One cell of the month grid: a blank before the 1st, or a day with its key. */
export type CalendarCell = { readonly kind: "blank" } | { readonly kind: "day"; readonly day: number; readonly key: string };

/** The month's grid, weeks starting on Monday. */
export function calendarCells(month: Date): CalendarCell[] {
  const first = new Date(month.getFullYear(), month.getMonth(), 1, 12);
  const blanks = (first.getDay() + 6) % 7;
  const days = new Date(month.getFullYear(), month.getMonth() + 1, 0, 12).getDate();
  const cells: CalendarCell[] = Array.from({ length: blanks }, () => ({ kind: "blank" as const }));
  for (let day = 1; day <= days; day += 1) {
    cells.push({ kind: "day", day, key: dateKeyOf(new Date(month.getFullYear(), month.getMonth(), day, 12)) });
  }
  return cells;
}

export function firstOfMonth(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

export function shiftMonth(month: Date, by: number): Date {
  return new Date(month.getFullYear(), month.getMonth() + by, 1);
}

/** The calendar's heading: month name and year, upper-cased in the locale. */
export function monthHeading(month: Date, locale: Locale): string {
  const tag = localeTag(locale);
  return new Date(month.getFullYear(), month.getMonth(), 1, 12)
    .toLocaleDateString(tag, { month: "long", year: "numeric" })
    .toLocaleUpperCase(tag);
}

export const WEEKDAY_HEADERS: Readonly<Record<Locale, readonly string[]>> = {
  ru: ["ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"],
  en: ["MO", "TU", "WE", "TH", "FR", "SA", "SU"],
};
