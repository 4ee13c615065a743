// The workspace's geometry: fitting the two pane widths to the window, moving a splitter, the
// text-size steps and the size variables they drive. Every stored width is a whole pixel.

import { clamp, roundToTenth } from "../library/numbers";
import type { UiSettings } from "../library/records";
import { PANE_LIMITS, TEXT_SCALE } from "../library/uiSettings";

export const READER_MIN_WIDTH = 320;
export const WORKSPACE_ALLOWANCE = 24;
export const NARROW_LAYOUT_MAX = 760;
export const SPLITTER_STEP = 12;
export const SPLITTER_STEP_SHIFT = 32;

export type PaneBoundary = "sources" | "articles";
type PaneWidths = Pick<UiSettings, "sourcesPaneWidth" | "articlesPaneWidth">;

const SOURCES = PANE_LIMITS.sourcesPaneWidth;
const LIST = PANE_LIMITS.articlesPaneWidth;

function withWidths<T extends PaneWidths>(settings: T, sources: number, list: number): T {
  const sourcesPaneWidth = Math.round(sources);
  const articlesPaneWidth = Math.round(list);
  if (sourcesPaneWidth === settings.sourcesPaneWidth && articlesPaneWidth === settings.articlesPaneWidth) return settings;
  return { ...settings, sourcesPaneWidth, articlesPaneWidth };
}

/** Fits both panes so the reader keeps 320 px; answers the same object when nothing moved. */
export function fitPanesToWidth<T extends PaneWidths>(settings: T, workspaceWidth: number): T {
  let sources = clamp(settings.sourcesPaneWidth, SOURCES.min, SOURCES.max);
  let list = clamp(settings.articlesPaneWidth, LIST.min, LIST.max);
  const available = Math.max(SOURCES.min + LIST.min, workspaceWidth - WORKSPACE_ALLOWANCE - READER_MIN_WIDTH);
  let excess = sources + list - available;
  if (excess > 0) {
    const fromList = Math.min(excess, list - LIST.min);
    list -= fromList;
    excess -= fromList;
    sources = Math.max(SOURCES.min, sources - excess);
  }
  return withWidths(settings, sources, list);
}

export function resizePaneBoundary<T extends PaneWidths>(
  settings: T,
  boundary: PaneBoundary,
  delta: number,
  workspaceWidth: number,
): T {
  const sources = settings.sourcesPaneWidth;
  const list = settings.articlesPaneWidth;
  if (boundary === "sources") {
    const total = sources + list;
    const next = clamp(sources + delta, Math.max(SOURCES.min, total - LIST.max), Math.min(SOURCES.max, total - LIST.min));
    return withWidths(settings, next, total - Math.round(next));
  }
  const upper = Math.max(LIST.min, Math.min(LIST.max, workspaceWidth - WORKSPACE_ALLOWANCE - sources - READER_MIN_WIDTH));
  return withWidths(settings, sources, clamp(list + delta, LIST.min, upper));
}

export function resetPanelSizes(settings: UiSettings, workspaceWidth: number): UiSettings {
  return fitPanesToWidth(
    {
      ...settings,
      sourcesPaneWidth: SOURCES.fallback,
      articlesPaneWidth: LIST.fallback,
      sidebarFeedHeight: PANE_LIMITS.sidebarFeedHeight.fallback,
      sidebarLibraryHeight: PANE_LIMITS.sidebarLibraryHeight.fallback,
      sidebarFoldersHeight: PANE_LIMITS.sidebarFoldersHeight.fallback,
    },
    workspaceWidth,
  );
}

export function stepTextScale(scale: number, direction: 1 | -1): number {
  return clamp(roundToTenth(scale + direction * 0.1), TEXT_SCALE.min, TEXT_SCALE.max);
}

const px = (value: number) => `${roundToTenth(value).toFixed(1)}px`;

export function rootSizeVariables(scale: number): Record<string, string> {
  return {
    "--ui-micro-text-size": px(Math.max(10, 10 * scale)),
    "--ui-caption-text-size": px(Math.max(11, 11 * scale)),
    "--ui-control-text-size": px(Math.max(12, 12 * scale)),
    "--ui-heading-text-size": px(Math.max(20, 20 * scale)),
  };
}

export function workspaceSizeVariables(settings: UiSettings): Record<string, string> {
  const scale = settings.textScale;
  return {
    "--sources-text-size": px(Math.max(12, 14 * scale)),
    "--small-text-size": px(Math.max(10, 11 * scale)),
    "--article-title-size": px(Math.max(13, 15 * scale)),
    "--article-excerpt-size": px(Math.max(11, 12 * scale)),
    "--reader-body-size": px(Math.max(14, 15 * scale)),
    "--reader-lead-size": px(Math.max(16, 18 * scale)),
    "--reader-title-min": px(24 * scale),
    "--reader-title-max": px(42 * scale),
    "--sources-pane-width": `${settings.sourcesPaneWidth}px`,
    "--articles-pane-width": `${settings.articlesPaneWidth}px`,
    "--sidebar-feed-height": `${settings.sidebarFeedHeight}px`,
    "--sidebar-library-height": `${settings.sidebarLibraryHeight}px`,
    "--sidebar-folders-height": `${settings.sidebarFoldersHeight}px`,
  };
}
