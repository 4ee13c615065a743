// What lies over the window's panes, in one place: which open layer holds the keyboard (the
// topmost), whether a dialog covers the page (Site mode then says its page is paused), and whether
// anything at all covers the stage (Site mode's browser then hides).

/** The layers over the window, the topmost first: the first open one holds the focus trap. */
const TRAPPING = [
  "confirmation",
  "external-link",
  "folder-manager",
  "help",
  "settings",
  "starter",
  "add-source",
  "data",
] as const;

/** The layers that count as a dialog over the page: all but the external-link question (Site mode's own) and menus. */
const DIALOGS = [
  "confirmation",
  "folder-manager",
  "help",
  "settings",
  "starter",
  "add-source",
  "data",
  "closing",
  "picker",
  "date-popover",
] as const;

export type OverlayLayer = (typeof TRAPPING)[number] | (typeof DIALOGS)[number] | "site-menu";

export type OpenLayers = Readonly<Partial<Record<OverlayLayer, boolean>>>;

export interface OverlayStack {
  /** The layer that holds the keyboard, or "" when none does. */
  readonly trapped: string;
  readonly dialogOpen: boolean;
  readonly overlayOpen: boolean;
}

export function overlayStack(open: OpenLayers): OverlayStack {
  const dialogOpen = DIALOGS.some((layer) => open[layer] === true);
  return {
    trapped: TRAPPING.find((layer) => open[layer] === true) ?? "",
    dialogOpen,
    overlayOpen: dialogOpen || open["site-menu"] === true,
  };
}
