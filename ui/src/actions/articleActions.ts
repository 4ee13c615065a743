// The article list's actions: marking the listed articles read, finding articles, and the list's
// density.

import type { FeedDensity, Snapshot } from "../library/records";
import type { ReadingController } from "../articles/readingController";
import type { Action } from "./action";

export const DENSITIES: ReadonlyArray<readonly [FeedDensity, string, string]> = [
  ["comfortable", "Подробный список", "Detailed list"],
  ["compact", "Компактный список", "Compact list"],
  ["ultra", "Минимальный список", "Minimal list"],
];

type Toggle = (reading: ReadingController, articleId: string) => void;

/** The marks of the selected article that a plain letter toggles. */
const MARK_KEYS: ReadonlyArray<readonly [key: string, id: string, russian: string, english: string, toggle: Toggle]> = [
  ["F", "articles.toggleFavorite", "Избранное", "Favorite", (reading, id) => reading.toggleFavorite(id)],
  ["L", "articles.toggleReadLater", "Прочитать позже", "Read later", (reading, id) => reading.toggleReadLater(id)],
  ["M", "articles.toggleRead", "Прочитано / не прочитано", "Read / unread", (reading, id) => reading.toggleRead(id)],
];

function selectedArticle(reading: ReadingController, library: Snapshot): string | null {
  const id = reading.get().selectedArticleId;
  return id !== null && library.articles.some((article) => article.id === id) ? id : null;
}

export const densityActionId = (density: FeedDensity) => `articles.density.${density}`;

export const ARTICLE_ACTIONS: readonly Action[] = [
  {
    id: "articles.markAllRead",
    label: "ОТМЕТИТЬ ВСЁ ПРОЧИТАННЫМ",
    // Says "the current list" once a source, a search or a date narrows what is listed.
    currentLabel: ({ reading }) => reading.markListReadLabel(),
    toolbar: { icon: "✓", desktopOnly: true },
    enabled: ({ reading }) => reading.hasListedArticles(),
    run: ({ reading }) => reading.markListRead(),
  },
  {
    id: "search.focus",
    label: "Поиск по публикациям",
    shortcut: "Ctrl+K",
    run: ({ reading }) => reading.focusSearch(),
  },
  ...MARK_KEYS.map(([key, id, russian, english, toggle]): Action => ({
    id,
    label: [russian, english],
    shortcut: key,
    bareKey: true,
    enabled: ({ reading, library }) => selectedArticle(reading, library) !== null,
    run: ({ reading, library }) => {
      const articleId = selectedArticle(reading, library);
      if (articleId !== null) toggle(reading, articleId);
    },
  })),
  ...DENSITIES.map(([density, russian, english]): Action => ({
    id: densityActionId(density),
    label: [russian, english],
    checked: (context) => context.library.ui.feedDensity === density,
    // The reading side keeps the list's place across the switch.
    run: ({ reading }) => reading.setDensity(density),
  })),
];
