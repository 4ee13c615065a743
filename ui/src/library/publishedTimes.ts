// The parsed `publishedAt` of each article of a list, and where each stands in the library it was
// picked from, kept with the list that was made from them, so that the steps after the listing
// (the day dividers, the story entries) do not parse a big library's times again nor look its
// articles up by id. Only lists that are never changed after they are made are remembered.

import type { Article } from "./records";

const remembered = new WeakMap<readonly Article[], Float64Array>();

/** Date.parse of each article's time, in list order (NaN where it does not parse). */
export function parseTimes(articles: readonly Article[]): Float64Array {
  const times = new Float64Array(articles.length);
  for (let index = 0; index < articles.length; index += 1) times[index] = Date.parse(articles[index]!.publishedAt);
  return times;
}

/** Keeps the times of a list its maker hands out and never changes again. */
export function rememberTimes(articles: readonly Article[], times: Float64Array): void {
  remembered.set(articles, times);
}

/** The times of a list: the remembered ones, else parsed now. */
export function publishedTimes(articles: readonly Article[]): Float64Array {
  return remembered.get(articles) ?? parseTimes(articles);
}

/** Where each article of a list stands in the library record list it was picked from. */
export interface LibraryPositions {
  readonly source: readonly Article[];
  /** The index in `source` of each listed article, in list order. */
  readonly positions: Int32Array;
}

const rememberedPositions = new WeakMap<readonly Article[], LibraryPositions>();

/** Keeps where the articles of a list its maker never changes again stand in their library. */
export function rememberPositions(articles: readonly Article[], positions: LibraryPositions): void {
  rememberedPositions.set(articles, positions);
}

/** The library positions of a list's articles, when its maker kept them. */
export function libraryPositions(articles: readonly Article[]): LibraryPositions | undefined {
  return rememberedPositions.get(articles);
}
