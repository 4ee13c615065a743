// The article list's actions: marking the listed articles read, finding articles, and the list's
// density.

import type { FeedDensity } from "../library/records";
import type { Action } from "./action";

export const DENSITIES: ReadonlyArray<readonly [FeedDensity, string, string]> = [
  ["comfortable", "Подробный список", "Detailed list"],
  ["compact", "Компактный список", "Compact list"],
  ["ultra", "Минимальный список", "Minimal list"],
];

export const densityActionId = (density: FeedDensity) => `articles.density.${density}`;

export const ARTICLE_ACTIONS: readonly Action[] = [
  {
    id: "articles.markAllRead",
    label: "ОТМЕТИТЬ ВСЁ ПРОЧИТАННЫМ",
    // Says "the current list" once a source, a search or a date narrows what is listed.
    currentLabel: ({ reading }) => reading.markListReadLabel(),
    toolbar: { icon: "✓", desktopOnly: true },
    enabled: ({ reading }) => reading.listedArticles().length > 0,
    run: ({ reading }) => reading.markListRead(),
  },
  {
    id: "search.focus",
    label: "Поиск по публикациям",
    shortcut: "Ctrl+K",
    run: ({ reading }) => reading.focusSearch(),
  },
  ...DENSITIES.map(([density, russian, english]): Action => ({
    id: densityActionId(density),
    label: [russian, english],
    checked: (context) => context.library.ui.feedDensity === density,
    // The reading side keeps the list's place across the switch.
    run: ({ reading }) => reading.setDensity(density),
  })),
];
