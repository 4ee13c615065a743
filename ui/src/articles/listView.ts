// What the article list shows for a view: the filtered articles newest first, the day dividers
// between them, and the key under which each view remembers its place.

import type { Article, FeedDensity, Locale, Snapshot } from "../library/records";
import { localeTag, pick } from "../texts/translate";
import { isLibrarySelection, selectionKeeps } from "./selection";
import type { SelectionKey } from "./selection";
import { dateFilterMatches } from "../search/dateFilter";
import type { DateFilter } from "../search/dateFilter";
import { dateKeyOf, localDateKey, localDaySpan, noonOfKey, yesterdayKey } from "../search/dateKey";
import { listMatcher, normalizedQuery, queryMatcher, searchTexts } from "../search/searchMatch";
import { entryDate, singleEntryList } from "../stories/storyEntries";
import { libraryPositions, parseTimes, publishedTimes, rememberPositions, rememberTimes } from "../library/publishedTimes";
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

/**
 * Newest first; a time that does not parse compares equal to every other, so it keeps its place.
 * Each time is parsed once, before the sort, rather than twice in each of its comparisons: the same
 * comparisons, so the same order, for a fraction of the work on a big library. The sorted times
 * stay with the list for the steps after it.
 */
function sortNewestFirst(articles: Article[], source: readonly Article[], positions: Int32Array): Article[] {
  const times = parseTimes(articles);
  const order = Array.from({ length: articles.length }, (_, index) => index);
  order.sort((a, b) => {
    const difference = times[b]! - times[a]!;
    return Number.isNaN(difference) ? 0 : difference;
  });
  const sorted = order.map((index) => articles[index]!);
  rememberTimes(
    sorted,
    Float64Array.from(order, (index) => times[index]!),
  );
  rememberPositions(sorted, { source, positions: Int32Array.from(order, (index) => positions[index]!) });
  return sorted;
}

export function listViewArticles(library: Snapshot, filters: ViewFilters, now: Date): Article[] {
  const feeds = new Map(library.feeds.map((feed) => [feed.id, feed]));
  const today = dateKeyOf(now);
  const locale = library.ui.locale;
  const query = normalizedQuery(filters.search, locale);
  const source = library.articles;
  const matches = query === "" ? null : listMatcher(source, library.feeds, query, locale);
  const listed: Article[] = [];
  const positions = new Int32Array(source.length);
  for (let index = 0; index < source.length; index += 1) {
    const article = source[index]!;
    const feed = feeds.get(article.feedId);
    if (
      selectionKeeps(filters.selection, article, feed, today) &&
      dateFilterMatches(article.publishedAt, filters.dateFilter, now) &&
      (!matches || matches(index))
    ) {
      positions[listed.length] = index;
      listed.push(article);
    }
  }
  return sortNewestFirst(listed, source, positions);
}

/**
 * The articles of `base` (a view's listing newest first, without search text or with a text that
 * the query holds) that match an already normalised, non-empty query, in the same order, with
 * their times and library positions kept as `listViewArticles` keeps them; undefined when a time
 * of the base does not parse. Newest first is then a total order with ties kept in library order,
 * so picking from the sorted base gives the very list that sorting the picked articles would,
 * without sorting on every key press. A time that does not parse compares equal to every other,
 * where a subset may sort otherwise.
 */
function searchedWithin(base: Article[], library: Snapshot, query: string): Article[] | undefined {
  const times = publishedTimes(base);
  const origin = libraryPositions(base);
  if (!origin) return undefined;
  for (let index = 0; index < times.length; index += 1) if (Number.isNaN(times[index]!)) return undefined;
  const matches = listMatcher(origin.source, library.feeds, query, library.ui.locale);
  const listed: Article[] = [];
  const kept = new Int32Array(base.length);
  for (let index = 0; index < base.length; index += 1) {
    if (matches(origin.positions[index]!)) {
      kept[listed.length] = index;
      listed.push(base[index]!);
    }
  }
  const picked = kept.subarray(0, listed.length);
  rememberTimes(
    listed,
    Float64Array.from(picked, (index) => times[index]!),
  );
  rememberPositions(listed, { source: origin.source, positions: Int32Array.from(picked, (index) => origin.positions[index]!) });
  return listed;
}

interface ListedView {
  // What a listing reads of the library: a change of its settings alone (the last backup's time,
  // the theme) lists nothing anew, which over a large library held the page for a tenth of a second.
  readonly source: readonly Article[];
  readonly feeds: Snapshot["feeds"];
  readonly locale: Snapshot["ui"]["locale"];
  readonly filters: ViewFilters;
  readonly day: string;
  readonly articles: Article[];
}

function listsFrom(view: ListedView, library: Snapshot): boolean {
  return view.source === library.articles && view.feeds === library.feeds && view.locale === library.ui.locale;
}

/**
 * The articles of a view, kept for the last few views asked: the list pane and the actions that
 * read the current list (the toolbar asks on every draw) share one filtering and sorting of the
 * library instead of doing it each. Kept while the library's articles, feeds and language, the
 * filters and the day are the same; the day is part of the key because "today" and the date
 * filter depend on it.
 */
export class ListedArticles {
  private readonly views: ListedView[] = [];

  // The view without search text is one of them while a search is typed, and the list pane may ask
  // for the text a moment behind the toolbar's.
  constructor(private readonly limit = 3) {}

  /**
   * Whether the view lists any article. A search text's whole list is not needed for that: the
   * first article that matches answers it, so that a control asking on every key press does not
   * list the library for each letter typed.
   */
  any(library: Snapshot, filters: ViewFilters, now: Date): boolean {
    const kept = this.kept(library, filters, now.toDateString());
    if (kept) return kept.articles.length > 0;
    const query = normalizedQuery(filters.search, library.ui.locale);
    if (query === "") return this.get(library, filters, now).length > 0;
    const within = this.narrowest(library, filters, now, query);
    const feeds = new Map(library.feeds.map((feed) => [feed.id, feed]));
    const origin = libraryPositions(within);
    const inList = origin ? listMatcher(origin.source, library.feeds, query, library.ui.locale) : null;
    const matches = queryMatcher(query, library.ui.locale);
    for (let index = 0; index < within.length; index += 1) {
      const article = within[index]!;
      if (
        origin && inList
          ? inList(origin.positions[index]!)
          : matches(searchTexts([article], library.ui.locale)[0]!, feeds.get(article.feedId))
      )
        return true;
    }
    return false;
  }

  private kept(library: Snapshot, filters: ViewFilters, day: string): ListedView | undefined {
    return this.views.find(
      (view) =>
        listsFrom(view, library) &&
        view.day === day &&
        view.filters.selection === filters.selection &&
        view.filters.search === filters.search &&
        view.filters.dateFilter === filters.dateFilter,
    );
  }

  /**
   * The shortest kept list that holds every article the query can match: the view without text,
   * or a kept search of the same view whose query the new one contains (whatever holds the longer
   * text holds the shorter), so that each letter typed searches what the letters before it found.
   */
  private narrowest(library: Snapshot, filters: ViewFilters, now: Date, query: string): Article[] {
    // Asked first, so that the view without text stays the most recent but one while a search is typed.
    let best = this.get(library, { ...filters, search: "" }, now);
    const day = now.toDateString();
    for (const view of this.views) {
      if (
        view.articles.length < best.length &&
        listsFrom(view, library) &&
        view.day === day &&
        view.filters.selection === filters.selection &&
        view.filters.dateFilter === filters.dateFilter
      ) {
        const before = normalizedQuery(view.filters.search, library.ui.locale);
        if (before !== "" && query.includes(before)) best = view.articles;
      }
    }
    return best;
  }

  get(library: Snapshot, filters: ViewFilters, now: Date): Article[] {
    const day = now.toDateString();
    const found = this.kept(library, filters, day);
    if (found) {
      // The most recently asked first: while a search is typed, its view without text stays kept.
      this.views.splice(this.views.indexOf(found), 1);
      this.views.unshift(found);
      return found.articles;
    }
    const query = normalizedQuery(filters.search, library.ui.locale);
    const articles =
      (query !== "" ? searchedWithin(this.narrowest(library, filters, now, query), library, query) : undefined) ??
      listViewArticles(library, filters, now);
    this.views.unshift({ source: library.articles, feeds: library.feeds, locale: library.ui.locale, filters, day, articles });
    this.views.length = Math.min(this.views.length, this.limit);
    return articles;
  }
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
  const weekday = dateFormat(tag, "weekday").format(noon);
  const date = dateFormat(tag, "date").format(noon);
  return `${weekday} — ${date}`.toLocaleUpperCase(tag);
}

export interface DayIndex {
  /** The local date key of each listed article, in list order. */
  readonly keys: readonly string[];
  readonly perDay: ReadonlyMap<string, number>;
}

/**
 * Day keys and counts of a whole list, made once per list rather than per page shown. The list is
 * newest first, so neighbours mostly share a day: while a time stays inside the local day of the
 * one before, that day's key is taken again without turning the time into a local date.
 */
export function dayIndex(articles: readonly Article[]): DayIndex {
  const keys: string[] = new Array(articles.length);
  const perDay = new Map<string, number>();
  let dayStart = Number.NaN;
  let dayEnd = Number.NaN;
  let dayKey = "";
  let runKey = "";
  let runCount = 0;
  const times = publishedTimes(articles);
  for (let index = 0; index < articles.length; index += 1) {
    const millis = times[index]!;
    let key: string;
    if (Number.isNaN(millis)) {
      key = "";
    } else if (millis >= dayStart && millis < dayEnd) {
      key = dayKey;
    } else {
      const date = new Date(millis);
      key = dateKeyOf(date);
      const span = localDaySpan(date);
      dayStart = span ? span.start : Number.NaN;
      dayEnd = span ? span.end : Number.NaN;
      dayKey = key;
    }
    keys[index] = key;
    // Counted by runs of one day, so that the map is asked once per run rather than per article.
    if (key !== runKey) {
      if (runCount > 0) perDay.set(runKey, (perDay.get(runKey) ?? 0) + runCount);
      runKey = key;
      runCount = 0;
    }
    runCount += 1;
  }
  if (runCount > 0) perDay.set(runKey, (perDay.get(runKey) ?? 0) + runCount);
  return { keys, perDay };
}

// Kept with lists that are never changed after they are made (a view's listed articles, kept
// while the library and the filters stay), so that going back to a view does not go over a big
// library's articles again.
const keptDayIndexes = new WeakMap<readonly Article[], DayIndex>();
const keptUnreadCounts = new WeakMap<readonly Article[], number>();

/** `dayIndex` of a list never changed after it is made, kept with it. */
export function keptDayIndex(articles: readonly Article[]): DayIndex {
  let days = keptDayIndexes.get(articles);
  if (!days) keptDayIndexes.set(articles, (days = dayIndex(articles)));
  return days;
}

/** The unread articles of a list never changed after it is made, counted once. */
export function keptUnreadCount(articles: readonly Article[]): number {
  let unread = keptUnreadCounts.get(articles);
  if (unread === undefined) {
    unread = 0;
    for (const article of articles) if (!article.read) unread += 1;
    keptUnreadCounts.set(articles, unread);
  }
  return unread;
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
  return entryRows(singleEntryList(articles).first(shown), shown, selection, now, locale, days);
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
      rows.push(dividerRow(key, now, locale, days.perDay.get(key) ?? 0));
      previous = key;
    }
    rows.push(row(entry));
  }
  return rows;
}

/**
 * A day's divider, its label written when it is first read: the list makes the rows of a whole page
 * of entries, a search's few matches spread over as many days, while only the rows in and near
 * the visible part are drawn, and each label costs two date formats.
 */
function dividerRow(dateKey: string, now: Date, locale: Locale, count: number): ListRow {
  let label: string | undefined;
  return {
    kind: "divider",
    key: `day:${dateKey}`,
    get label() {
      return (label ??= dividerLabel(dateKey, now, locale));
    },
    count,
  };
}

/** The card's time: hours and minutes today, else day and short month; "no date" when unparsable. */
export function articleTimeLabel(publishedAt: string, now: Date, locale: Locale): string {
  const millis = Date.parse(publishedAt);
  if (Number.isNaN(millis)) return pick(locale, "без даты", "no date");
  const date = new Date(millis);
  const tag = localeTag(locale);
  return dateFormat(tag, dateKeyOf(date) === dateKeyOf(now) ? "clock" : "day").format(date);
}

/** The reading pane's byline time: day, full month, hour and minute. */
export function bylineTime(publishedAt: string, locale: Locale): string {
  const millis = Date.parse(publishedAt);
  if (Number.isNaN(millis)) return pick(locale, "без даты", "no date");
  return dateFormat(localeTag(locale), "byline").format(new Date(millis));
}

// The forms the list and the article view write times in. A date format is costly to make (the
// engine builds its patterns each time, which is what toLocaleDateString does on every call), and
// every card, divider and byline writes one on each draw: one per form and locale, made once.
const DATE_FORMS = {
  weekday: { weekday: "long" },
  date: { day: "numeric", month: "long", year: "numeric" },
  clock: { hour: "2-digit", minute: "2-digit", hour12: false },
  day: { day: "2-digit", month: "short" },
  byline: { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit", hour12: false },
} as const satisfies Record<string, Intl.DateTimeFormatOptions>;
const dateFormats = new Map<string, Intl.DateTimeFormat>();

/**
 * Makes every form of a locale ahead of its first use: the list first drawn writes only today's
 * times and dividers, and the first search or scroll that reaches older days would otherwise wait
 * for the engine to build three patterns before its rows are drawn.
 */
export function prepareDateFormats(locale: Locale): void {
  const tag = localeTag(locale);
  for (const form of Object.keys(DATE_FORMS) as (keyof typeof DATE_FORMS)[]) dateFormat(tag, form);
}

function dateFormat(tag: string, form: keyof typeof DATE_FORMS): Intl.DateTimeFormat {
  const key = `${tag} ${form}`;
  let format = dateFormats.get(key);
  if (!format) dateFormats.set(key, (format = new Intl.DateTimeFormat(tag, DATE_FORMS[form])));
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
