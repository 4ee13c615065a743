// What the starter catalog shows: the entries of a region, its categories, and the filtered and
// ordered list of one category. Pure functions over the built-in table.

import type { Locale } from "../library/records";
import { localeTag } from "../texts/translate";
import { STARTER_CATEGORIES, STARTER_ENTRIES } from "./catalogEntries";
import type { StarterCategoryId, StarterEntry, StarterRegion } from "./catalogEntries";

export type StarterOrder = "recommended" | "alphabetical";

export interface StarterCategory {
  readonly id: StarterCategoryId;
  readonly label: string;
  readonly description: string;
  readonly icon: string;
  readonly color: string;
}

export function starterEntriesForRegion(region: StarterRegion): StarterEntry[] {
  return STARTER_ENTRIES.filter((entry) => entry.region === region);
}

export function starterCategoriesForRegion(region: StarterRegion): StarterCategoryId[] {
  const used = new Set(starterEntriesForRegion(region).map((entry) => entry.category));
  return [...STARTER_CATEGORIES.keys()].filter((id) => used.has(id));
}

export function starterCategory(id: StarterCategoryId, locale: Locale): StarterCategory {
  const record = STARTER_CATEGORIES.get(id)!;
  const english = locale === "en";
  return {
    id,
    label: english ? record.labelEn : record.label,
    description: english ? record.descriptionEn : record.description,
    icon: record.icon,
    color: record.color,
  };
}

/** The host name of an address, or empty when it does not parse. */
export function addressHost(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return "";
  }
}

/** The host as the list shows it: without a leading "www.". */
export function shownHost(url: string): string {
  return addressHost(url).replace(/^www\./, "");
}

/** Whether an entry matches the typed search: its name and full host, lower-cased by the locale. */
export function entryMatches(entry: StarterEntry, search: string, locale: Locale): boolean {
  const tag = localeTag(locale);
  const query = search.trim().toLocaleLowerCase(tag);
  if (query === "") return true;
  return `${entry.name} ${addressHost(entry.url)}`.toLocaleLowerCase(tag).includes(query);
}

export interface ListQuery {
  readonly region: StarterRegion;
  readonly category: StarterCategoryId;
  readonly search: string;
  readonly order: StarterOrder;
  readonly locale: Locale;
}

export function visibleStarterEntries(query: ListQuery): StarterEntry[] {
  const tag = localeTag(query.locale);
  const byName = (a: StarterEntry, b: StarterEntry) => a.name.localeCompare(b.name, tag);
  const entries = starterEntriesForRegion(query.region).filter(
    (entry) => entry.category === query.category && entryMatches(entry, query.search, query.locale),
  );
  return entries.sort(query.order === "recommended" ? (a, b) => Number(b.featured) - Number(a.featured) || byName(a, b) : byName);
}

/** What a category's button shows on its right: selected of all, or, while searching, the matches. */
export function categoryCount(
  region: StarterRegion,
  category: StarterCategoryId,
  selection: readonly string[],
  search: string,
  locale: Locale,
): string {
  const entries = starterEntriesForRegion(region).filter((entry) => entry.category === category);
  if (search.trim() !== "") return String(entries.filter((entry) => entryMatches(entry, search, locale)).length);
  const chosen = new Set(selection);
  return `${entries.filter((entry) => chosen.has(entry.id)).length}/${entries.length}`;
}

export function featuredIds(region: StarterRegion): string[] {
  return starterEntriesForRegion(region)
    .filter((entry) => entry.featured)
    .map((entry) => entry.id);
}

/** Deselects the whole category when all of it is selected, else adds all of it. */
export function toggledCategory(selection: readonly string[], region: StarterRegion, category: StarterCategoryId): string[] {
  const ids = starterEntriesForRegion(region)
    .filter((entry) => entry.category === category)
    .map((entry) => entry.id);
  const chosen = new Set(selection);
  if (ids.length > 0 && ids.every((id) => chosen.has(id))) return selection.filter((id) => !ids.includes(id));
  return [...selection, ...ids.filter((id) => !chosen.has(id))];
}

export function allOfCategorySelected(selection: readonly string[], region: StarterRegion, category: StarterCategoryId): boolean {
  const chosen = new Set(selection);
  const ids = starterEntriesForRegion(region).filter((entry) => entry.category === category);
  return ids.length > 0 && ids.every((entry) => chosen.has(entry.id));
}

/** The selected entries of a region, in list order. */
export function selectedEntries(selection: readonly string[], region: StarterRegion): StarterEntry[] {
  const chosen = new Set(selection);
  return starterEntriesForRegion(region).filter((entry) => chosen.has(entry.id));
}
