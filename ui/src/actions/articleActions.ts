// The article list's actions: marking the listed articles read and the list's density.

import type { FeedDensity } from "../library/records";
import type { Action } from "./action";
import { notYetBuilt } from "./action";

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
    toolbar: { icon: "✓", desktopOnly: true },
    ...notYetBuilt,
  },
  ...DENSITIES.map(([density, russian, english]): Action => ({
    id: densityActionId(density),
    label: [russian, english],
    checked: (context) => context.library.ui.feedDensity === density,
    run: (context) => context.updateUi((settings) => ({ ...settings, feedDensity: density })),
  })),
];
