// What lies over the window's panes, in one place: which open layer holds the keyboard (the
// topmost), whether a dialog covers the page (Site mode then says its page is paused), and whether
// anything at all covers the stage (Site mode's browser then hides).

/**
 * Every layer over the window, the topmost first: whether it holds the keyboard (the first open
 * one that does takes the focus trap) and whether it counts as a dialog over the page. The
 * external-link question is Site mode's own dialog, which pauses the page itself; a menu over
 * Site mode's toolbar only hides the browser.
 */
const LAYERS = {
  confirmation: { traps: true, pauses: true },
  "external-link": { traps: true, pauses: false },
  "folder-manager": { traps: true, pauses: true },
  help: { traps: true, pauses: true },
  settings: { traps: true, pauses: true },
  starter: { traps: true, pauses: true },
  "add-source": { traps: true, pauses: true },
  data: { traps: true, pauses: true },
  closing: { traps: false, pauses: true },
  picker: { traps: false, pauses: true },
  "date-popover": { traps: false, pauses: true },
  "site-menu": { traps: false, pauses: false, hidesSite: true },
} as const;

export type OverlayLayer = keyof typeof LAYERS;

export type OpenLayers = Readonly<Partial<Record<OverlayLayer, boolean>>>;

export interface OverlayStack {
  /** The layer that holds the keyboard, or "" when none does. */
  readonly trapped: string;
  readonly dialogOpen: boolean;
  readonly overlayOpen: boolean;
}

export function overlayStack(open: OpenLayers): OverlayStack {
  const shown = (Object.keys(LAYERS) as OverlayLayer[]).filter((layer) => open[layer] === true);
  const dialogOpen = shown.some((layer) => LAYERS[layer].pauses);
  return {
    trapped: shown.find((layer) => LAYERS[layer].traps) ?? "",
    dialogOpen,
    overlayOpen: dialogOpen || shown.some((layer) => "hidesSite" in LAYERS[layer]),
  };
}
