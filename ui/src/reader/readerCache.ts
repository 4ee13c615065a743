// The reader copies as a cache: their size by the same rule the store uses (64 bytes a copy plus
// two a UTF-16 unit of its five fields), the plan that clears the oldest copies until the total
// fits the user's limit, and the sizes as the data dialog writes them. Favourites and read-later
// articles form the library: their copies are never counted, planned away or cleared here.

import { isLibraryItem } from "../library/records";
import type { Article, Locale } from "../library/records";

export const READER_FIELDS = ["readerHtml", "readerTitle", "readerByline", "readerSiteName", "readerFetchedAt"] as const;

/** The limits the slider offers, in its order; 0 means no limit. */
export const CACHE_LIMITS_MB = [500, 1024, 3072, 5120, 10240, 0] as const;
export const DEFAULT_CACHE_LIMIT_MB = 1024;
export const MEBIBYTE = 1024 * 1024;

export function readerCopySize(article: Pick<Article, (typeof READER_FIELDS)[number]>): number {
  let units = 0;
  for (const field of READER_FIELDS) units += article[field].length;
  return units === 0 ? 0 : 64 + 2 * units;
}

function countedSize(article: Article): number {
  return isLibraryItem(article) ? 0 : readerCopySize(article);
}

export function readerCacheTotal(articles: readonly Article[]): number {
  let total = 0;
  for (const article of articles) total += countedSize(article);
  return total;
}

/**
 * The total of NEXT from BEFORE's TOTAL. Records are replaced when they change, so what two
 * lists share is told by identity: a refresh that adds a run, a write that lets go of bodies
 * here and there, are counted by the records that changed rather than by the whole library.
 */
export function readerCacheTotalAfter(before: readonly Article[], total: number, next: readonly Article[]): number {
  if (before === next) return total;
  const shorter = Math.min(before.length, next.length);
  let head = 0;
  if (before.length === next.length) {
    for (; head < shorter; head += 1) {
      if (before[head] !== next[head]) total += countedSize(next[head]!) - countedSize(before[head]!);
    }
    return total;
  }
  while (head < shorter && before[head] === next[head]) head += 1;
  let tail = 0;
  while (tail < shorter - head && before[before.length - 1 - tail] === next[next.length - 1 - tail]) tail += 1;
  for (let index = head; index < before.length - tail; index += 1) total -= countedSize(before[index]!);
  for (let index = head; index < next.length - tail; index += 1) total += countedSize(next[index]!);
  return total;
}

export function clearReaderCopy(article: Article): Article {
  return { ...article, readerHtml: "", readerTitle: "", readerByline: "", readerSiteName: "", readerFetchedAt: "" };
}

/** Every copy outside the library cleared; untouched articles stay the same objects. */
export function clearReaderCopies(articles: readonly Article[]): Article[] {
  return articles.map((article) => (!isLibraryItem(article) && readerCopySize(article) > 0 ? clearReaderCopy(article) : article));
}

/** When a copy was made, for ordering: its fetch time, else the article's publication time. */
function copyTime(article: Article): number {
  const time = Date.parse(article.readerFetchedAt !== "" ? article.readerFetchedAt : article.publishedAt);
  // A copy whose time cannot be read is taken as the oldest, so it goes first.
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
}

export function planReaderCacheTrim(
  articles: readonly Article[],
  limitMb: number,
  extraBytes = 0,
  protectedArticleId = "",
): Article[] {
  if (limitMb === 0) return [...articles];
  const limit = limitMb * MEBIBYTE;
  let total = readerCacheTotal(articles) + Math.max(0, extraBytes);
  if (total <= limit) return [...articles];
  const candidates = articles
    .map((article, index) => ({ article, index, size: readerCopySize(article), time: copyTime(article) }))
    .filter(({ article, size }) => !isLibraryItem(article) && article.id !== protectedArticleId && size > 0)
    .sort((a, b) => a.time - b.time || a.index - b.index);
  const marked = new Set<string>();
  for (const candidate of candidates) {
    if (total <= limit) break;
    total -= candidate.size;
    marked.add(candidate.article.id);
  }
  return articles.map((article) => (marked.has(article.id) ? clearReaderCopy(article) : article));
}

export function limitIndex(limitMb: number): number {
  const index = CACHE_LIMITS_MB.indexOf(limitMb as (typeof CACHE_LIMITS_MB)[number]);
  return index < 0 ? 0 : index;
}

export function limitAtIndex(index: number): number {
  return CACHE_LIMITS_MB[index] ?? DEFAULT_CACHE_LIMIT_MB;
}

export function formatByteSize(bytes: number, locale: Locale): string {
  const tag = locale === "en" ? "en-US" : "ru-RU";
  const unit = (russian: string, english: string) => (locale === "en" ? english : russian);
  if (bytes < MEBIBYTE) return `${Math.max(0, Math.round(bytes / 1024))} ${unit("КБ", "KB")}`;
  if (bytes < 1024 * MEBIBYTE) {
    return `${(bytes / MEBIBYTE).toLocaleString(tag, { maximumFractionDigits: 1 })} ${unit("МБ", "MB")}`;
  }
  return `${(bytes / (1024 * MEBIBYTE)).toLocaleString(tag, { maximumFractionDigits: 2 })} ${unit("ГБ", "GB")}`;
}

export function cacheLimitLabel(limitMb: number, locale: Locale): string {
  if (limitMb === 0) return locale === "en" ? "UNLIMITED" : "БЕЗ ОГРАНИЧЕНИЯ";
  if (limitMb === 500) return "500 MB";
  return `${limitMb / 1024} GB`;
}
