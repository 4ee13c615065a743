// Site mode's actions: the SITE view, the reload and the address copy of its toolbar, and its
// keys, the website zoom steps, only while Site mode shows, whatever the shortcut setting says
// (inside the page the context-menu script sends the same keys as zoom messages).

import type { Action, ActionContext } from "./action";

const siteShowing = ({ site }: ActionContext) => site?.showing() === true;

const articleSelected = ({ reading }: ActionContext) => reading.get().selectedArticleId !== null;

export const SITE_ACTIONS: readonly Action[] = [
  {
    id: "site.show",
    label: ["Сайт", "Site"],
    enabled: (context) => articleSelected(context) && context.site !== undefined,
    checked: ({ reader }) => reader.get().viewMode === "site",
    run: ({ site }) => site?.openSiteView(),
  },
  {
    id: "site.reload",
    label: "↻ ПЕРЕЗАГРУЗИТЬ",
    enabled: siteShowing,
    run: ({ site }) => site?.reloadSiteView(),
  },
  {
    id: "site.copyAddress",
    label: "Копировать полный адрес",
    enabled: siteShowing,
    run: ({ site }) => site?.copySiteAddress(),
  },
  {
    id: "site.zoomReset",
    label: ["Сбросить масштаб сайта", "Reset website zoom"],
    shortcut: "Ctrl+0",
    alwaysActive: true,
    enabled: siteShowing,
    run: ({ site }) => site?.handleZoomRequest("reset"),
  },
  {
    id: "site.zoomIn",
    label: ["Увеличить сайт", "Zoom website in"],
    shortcut: "Ctrl+=",
    otherKeys: ["+", "Add"],
    alwaysActive: true,
    enabled: siteShowing,
    run: ({ site }) => site?.handleZoomRequest("in"),
  },
  {
    id: "site.zoomOut",
    label: ["Уменьшить сайт", "Zoom website out"],
    shortcut: "Ctrl+-",
    otherKeys: ["_", "Subtract"],
    alwaysActive: true,
    enabled: siteShowing,
    run: ({ site }) => site?.handleZoomRequest("out"),
  },
];
