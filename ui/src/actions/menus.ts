// Where the registered actions appear: each menu of the menu bar and the toolbar, as action ids in
// order, with separators between groups. A new pane names its actions here; the window is not
// touched.

import { APP_ACTIONS } from "./appActions";
import { ARTICLE_ACTIONS, DENSITIES, densityActionId } from "./articleActions";
import { DATA_ACTIONS } from "./dataActions";
import { READER_ACTIONS } from "./readerActions";
import { ActionRegistry } from "./registry";
import { SITE_ACTIONS } from "./siteActions";
import { SOURCE_ACTIONS } from "./sourceActions";
import { VIEW_ACTIONS } from "./viewActions";

export type MenuKey = "file" | "view" | "feed" | "help";

export const SEPARATOR = "-";

export const MENUS: Readonly<Record<MenuKey, readonly string[]>> = {
  file: ["sources.add", "catalog.open", SEPARATOR, "data.open", SEPARATOR, "app.exit"],
  view: [
    "look.appearance",
    SEPARATOR,
    ...DENSITIES.map(([density]) => densityActionId(density)),
    SEPARATOR,
    "layout.resetPanelSizes",
  ],
  feed: ["sources.refreshAll", "articles.markAllRead", SEPARATOR, "folders.manage"],
  help: ["help.open"],
};

/** The plain button of the menu bar, between the Feed and Help menus. */
export const MENU_BAR_BUTTON = "settings.open";

/** The toolbar's buttons before its text-size group. */
export const TOOLBAR = ["sources.add", "sources.refreshAll", "articles.markAllRead"] as const;

export const TEXT_SCALE_GROUP = {
  decrease: "textScale.decrease",
  reset: "textScale.reset",
  increase: "textScale.increase",
} as const;

export function createActionRegistry(): ActionRegistry {
  return new ActionRegistry([
    ...APP_ACTIONS,
    ...SOURCE_ACTIONS,
    ...ARTICLE_ACTIONS,
    ...DATA_ACTIONS,
    ...VIEW_ACTIONS,
    ...READER_ACTIONS,
    ...SITE_ACTIONS,
  ]);
}

/** A menu's entries: each action with whether a separator follows it. */
export function menuEntries(registry: ActionRegistry, menu: MenuKey) {
  const ids = MENUS[menu];
  return ids.flatMap((id, index) =>
    id === SEPARATOR ? [] : [{ action: registry.get(id), separatorAfter: ids[index + 1] === SEPARATOR }],
  );
}
