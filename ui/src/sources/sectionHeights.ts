// Heights of the three upper sections of the sources pane; the sources list takes what is left.

import { PANE_LIMITS } from "../library/uiSettings";
import type { UiSettings } from "../library/records";

export type SectionKey = "sidebarFeedHeight" | "sidebarLibraryHeight" | "sidebarFoldersHeight";

export const SECTION_KEYS: readonly SectionKey[] = ["sidebarFeedHeight", "sidebarLibraryHeight", "sidebarFoldersHeight"];
const SOURCES_MINIMUM = 90;
const SPLITTERS = 12;
const UNMEASURED_PANE = 620;

export function sectionLimits(settings: UiSettings, key: SectionKey, paneHeight: number | null) {
  const { min, max } = PANE_LIMITS[key];
  const pane = paneHeight && paneHeight > 0 ? paneHeight : UNMEASURED_PANE;
  const others = SECTION_KEYS.filter((other) => other !== key).reduce((sum, other) => sum + settings[other], 0);
  return { min, max: Math.max(min, Math.min(max, pane - others - SOURCES_MINIMUM - SPLITTERS)) };
}

export function setSectionHeight(settings: UiSettings, key: SectionKey, value: number, paneHeight: number | null): UiSettings {
  const { min, max } = sectionLimits(settings, key, paneHeight);
  const height = Math.round(Math.min(max, Math.max(min, value)));
  return settings[key] === height ? settings : { ...settings, [key]: height };
}
