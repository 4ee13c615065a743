// The right pane's view modes and its reader copy, for the menus and keys that name them.

import type { Action } from "./action";

const articleSelected: Action["enabled"] = ({ reading }) => reading.get().selectedArticleId !== null;

export const READER_ACTIONS: readonly Action[] = [
  {
    id: "reader.showRss",
    label: ["Текст из ленты", "Feed text"],
    enabled: articleSelected,
    checked: ({ reader }) => reader.get().viewMode === "rss",
    run: ({ reader }) => reader.showRssView(),
  },
  {
    id: "reader.showReader",
    label: ["Режим чтения", "Reader mode"],
    enabled: articleSelected,
    checked: ({ reader }) => reader.get().viewMode === "reader",
    run: ({ reader }) => reader.showReaderView(),
  },
  {
    id: "reader.fetch",
    label: "↓ ЗАГРУЗИТЬ ПОЛНЫЙ ТЕКСТ",
    enabled: (context) => articleSelected(context) && context.reader.get().fetchingArticleId === null,
    run: ({ reader }) => void reader.fetchReaderCopy(),
  },
];
