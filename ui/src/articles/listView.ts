// What the article list shows for a view: the filtered articles newest first, the day dividers
// between them, and the key under which each view remembers its place.

import type { Article, FeedDensity, Locale, Snapshot } from "../library/records";
import { localeTag, pick } from "../texts/translate";
import { isLibrarySelection, selectionKeeps } from "./selection";
import type { SelectionKey } from "./selection";
import { dateFilterMatches } from "../search/dateFilter";
import type { DateFilter } from "../search/dateFilter";
import { dateKeyOf, localDateKey, noonOfKey, yesterdayKey } from "../search/dateKey";
import { matchesQuery, normalizedQuery } from "../search/searchMatch";
import { entryDate, singleEntries } from "../stories/storyEntries";
import type { ClusterListEntry, ListEntry } from "../stories/storyEntries";

export interface ViewFilters {
  readonly selection: SelectionKey;
  readonly search: string;
  readonly dateFilter: DateFilter;
}

export interface View extends ViewFilters {
  readonly density: FeedDensity;
  readonly grouping: boolean;
}

export function viewKey(view: View): string {
  return [view.selection, view.search, JSON.stringify(view.dateFilter), view.density, String(view.grouping)].join("\u001f");
}

function timeOf(article: Article): number {
  return Date.parse(article.publishedAt);
}

/** Newest first; a time that does not parse compares equal to every other, so it keeps its place. */
function newestFirst(a: Article, b: Article): number {
  const difference = timeOf(b) - timeOf(a);
  return Number.isNaN(difference) ? 0 : difference;
}

export function listViewArticles(library: Snapshot, filters: ViewFilters, now: Date): Article[] {
  const feeds = new Map(library.feeds.map((feed) => [feed.id, feed]));
  const today = dateKeyOf(now);
  const locale = library.ui.locale;
  const query = normalizedQuery(filters.search, locale);
  const listed = library.articles.filter((article) => {
    const feed = feeds.get(article.feedId);
    return (
      selectionKeeps(filters.selection, article, feed, today) &&
      dateFilterMatches(article.publishedAt, filters.dateFilter, now) &&
      matchesQuery(article, feed, query, locale)
    );
  });
  return listed.sort(newestFirst);
}

export type ListRow =
  | { readonly kind: "divider"; readonly key: string; readonly label: string; readonly count: number }
  | { readonly kind: "article"; readonly article: Article }
  | { readonly kind: "cluster"; readonly cluster: ClusterListEntry };

export function dividerLabel(dateKey: string, now: Date, locale: Locale): string {
  if (dateKey === "") return pick(locale, "ДАТА НЕ УКАЗАНА", "NO DATE");
  if (dateKey === dateKeyOf(now)) return pick(locale, "СЕГОДНЯ", "TODAY");
  if (dateKey === yesterdayKey(now)) return pick(locale, "ВЧЕРА", "YESTERDAY");
  const noon = noonOfKey(dateKey);
  if (!noon) return dateKey;
  const tag = localeTag(locale);
  const weekday = noon.toLocaleDateString(tag, { weekday: "long" });
  const date = noon.toLocaleDateString(tag, { day: "numeric", month: "long", year: "numeric" });
  return `${weekday} — ${date}`.toLocaleUpperCase(tag);
}

export interface DayIndex {
  /** The local date key of each listed article, in list order. */
  readonly keys: readonly string[];
  readonly perDay: ReadonlyMap<string, number>;
}

/** Day keys and counts of a whole list, made once per list rather than per page shown. */
export function dayIndex(articles: readonly Article[]): DayIndex {
  const keys = articles.map((article) => localDateKey(article.publishedAt));
  const perDay = new Map<string, number>();
  for (const key of keys) perDay.set(key, (perDay.get(key) ?? 0) + 1);
  return { keys, perDay };
}

/** The first `shown` articles with a divider before each new day (none in the library selections). */
export function listRows(
  articles: readonly Article[],
  shown: number,
  selection: SelectionKey,
  now: Date,
  locale: Locale,
  days: DayIndex = dayIndex(articles),
): ListRow[] {
  return entryRows(singleEntries(articles), shown, selection, now, locale, days);
}

/**
 * The first `shown` list entries (a story cluster counts as one) with day dividers: an entry's
 * date decides its day, while a divider counts every listed article of that day.
 */
export function entryRows(
  entries: readonly ListEntry[],
  shown: number,
  selection: SelectionKey,
  now: Date,
  locale: Locale,
  days: DayIndex,
): ListRow[] {
  const visible = entries.slice(0, Math.max(0, shown));
  const row = (entry: ListEntry): ListRow =>
    entry.kind === "cluster" ? { kind: "cluster", cluster: entry } : { kind: "article", article: entry.article };
  if (isLibrarySelection(selection)) return visible.map(row);
  const rows: ListRow[] = [];
  let previous: string | null = null;
  for (const entry of visible) {
    const key = localDateKey(entryDate(entry));
    if (key !== previous) {
      rows.push({ kind: "divider", key: `day:${key}`, label: dividerLabel(key, now, locale), count: days.perDay.get(key) ?? 0 });
      previous = key;
    }
    rows.push(row(entry));
  }
  return rows;
}

/** The card's time: hours and minutes today, else day and short month; "no date" when unparsable. */
export function articleTimeLabel(publishedAt: string, now: Date, locale: Locale): string {
  const millis = Date.parse(publishedAt);
  if (Number.isNaN(millis)) return pick(locale, "без даты", "no date");
  const date = new Date(millis);
  const tag = localeTag(locale);
  if (dateKeyOf(date) === dateKeyOf(now)) {
    return date.toLocaleTimeString(tag, { hour: "2-digit", minute: "2-digit", hour12: false });
  }
  return date.toLocaleDateString(tag, { day: "2-digit", month: "short" });
}

/** The reading pane's byline time: day, full month, hour and minute. */
export function bylineTime(publishedAt: string, locale: Locale): string {
  const millis = Date.parse(publishedAt);
  if (Number.isNaN(millis)) return pick(locale, "без даты", "no date");
  return bylineFormat(localeTag(locale)).format(new Date(millis));
}

// A date format is costly to make (the engine builds its patterns each time), and the byline is
// drawn on every render of the article view: one per locale, made once.
const bylineFormats = new Map<string, Intl.DateTimeFormat>();

function bylineFormat(tag: string): Intl.DateTimeFormat {
  let format = bylineFormats.get(tag);
  if (!format) {
    format = new Intl.DateTimeFormat(tag, { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit", hour12: false });
    bylineFormats.set(tag, format);
  }
  return format;
}

export interface ListMemoryEntry {
  readonly scrollTop: number;
  readonly visibleArticleCount: number;
  readonly expandedClusterIds: readonly string[];
  readonly lastOpenedArticleId: string;
}

export const LIST_PAGE = 50;
const MEMORY_LIMIT = 80;

/** Where each of the last 80 views was left: the oldest stored view is forgotten first. */
export class ListMemory {
  private readonly entries = new Map<string, ListMemoryEntry>();

  get(key: string): ListMemoryEntry | undefined {
    return this.entries.get(key);
  }

  store(key: string, entry: ListMemoryEntry): void {
    const normalized: ListMemoryEntry = {
      scrollTop: Number.isFinite(entry.scrollTop) ? Math.max(0, entry.scrollTop) : 0,
      visibleArticleCount: Number.isFinite(entry.visibleArticleCount)
        ? Math.max(1, Math.floor(entry.visibleArticleCount))
        : LIST_PAGE,
      expandedClusterIds: [...new Set(entry.expandedClusterIds)],
      lastOpenedArticleId: entry.lastOpenedArticleId,
    };
    this.entries.delete(key);
    this.entries.set(key, normalized);
    while (this.entries.size > MEMORY_LIMIT) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
  }

  get size(): number {
    return this.entries.size;
  }
}
