// The four numbers the data dialog and the reset's confirmation show of the library.

import type { Snapshot } from "./records";

export interface LibraryCounts {
  readonly sources: number;
  readonly articles: number;
  readonly favorites: number;
  readonly readLater: number;
}

export function libraryCounts(library: Pick<Snapshot, "feeds" | "articles">): LibraryCounts {
  return {
    sources: library.feeds.filter((feed) => feed.subscribed).length,
    articles: library.articles.length,
    favorites: library.articles.filter((article) => article.favoriteAt !== null).length,
    readLater: library.articles.filter((article) => article.readLaterAt !== null).length,
  };
}
