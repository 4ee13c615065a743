// The user's Site-mode choices per source (dark page, sound, mobile version, ad blocking, zoom),
// their global defaults, and how they combine into the settings the article browser is built and
// driven with. Every function here is pure: it reads a settings record or answers a changed one.

import type { UiSettings } from "../library/records";
import { normalizeTextScale } from "../library/uiSettings";

type FlagMapKey = "sourceWebsiteDarkModes" | "sourceWebsiteAudioModes" | "sourceWebsiteMobileModes" | "sourceWebsiteAdBlockModes";

const MAP_KEY_LIMIT = 200;

/** A finite number rounded to a tenth (halves upward) within 0.5..3; anything else the fallback, clamped. */
export function normalizeZoom(value: unknown, fallback = 1): number {
  const number = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  const clamp = (zoom: number) => Math.min(3, Math.max(0.5, zoom));
  if (Number.isFinite(number)) return clamp(Math.round(number * 10) / 10);
  return clamp(Number.isFinite(fallback) ? fallback : 1);
}

function own<T>(map: Readonly<Record<string, T>>, key: string): T | undefined {
  return Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;
}

export interface SourceChoices {
  readonly dark: boolean;
  readonly audio: boolean;
  readonly mobile: boolean;
  readonly adBlock: boolean;
  readonly zoom: number;
  /** The source has a zoom of its own. */
  readonly zoomOverridden: boolean;
}

export function sourceChoices(ui: UiSettings, sourceId: string): SourceChoices {
  const textScale = normalizeZoom(normalizeTextScale(ui.textScale));
  const zoomEntry = own(ui.sourceWebsiteZoomLevels, sourceId);
  return {
    dark: own(ui.sourceWebsiteDarkModes, sourceId) ?? ui.darkenWebsites,
    audio: own(ui.sourceWebsiteAudioModes, sourceId) === true,
    mobile: own(ui.sourceWebsiteMobileModes, sourceId) === true,
    adBlock: own(ui.sourceWebsiteAdBlockModes, sourceId) ?? ui.adBlockEnabled,
    zoom: zoomEntry === undefined ? textScale : normalizeZoom(zoomEntry, textScale),
    zoomOverridden: zoomEntry !== undefined,
  };
}

export interface EffectiveSiteSettings {
  readonly adBlock: boolean;
  readonly audio: boolean;
  readonly mobile: boolean;
  readonly dark: boolean;
  readonly zoom: number;
}

/** What the article browser runs with; an external page in safe mode gets the global defaults. */
export function effectiveSiteSettings(
  ui: UiSettings,
  sourceId: string,
  theme: "light" | "dark",
  safe: boolean,
  temporaryZoom: number,
): EffectiveSiteSettings {
  const choices = sourceChoices(ui, sourceId);
  const darkTheme = theme === "dark";
  if (safe) {
    return { adBlock: ui.adBlockEnabled, audio: false, mobile: false, dark: darkTheme && ui.darkenWebsites, zoom: temporaryZoom };
  }
  return {
    adBlock: choices.adBlock,
    audio: choices.audio,
    mobile: choices.mobile,
    dark: darkTheme && choices.dark,
    zoom: choices.zoom,
  };
}

function usableKey(sourceId: string): boolean {
  const key = sourceId.trim();
  return key !== "" && key.length <= MAP_KEY_LIMIT;
}

function withEntry<T>(map: Readonly<Record<string, T>>, key: string, value: T): Record<string, T> {
  const next = { ...map };
  // defineProperty keeps a key such as "__proto__" an ordinary entry.
  Object.defineProperty(next, key, { value, enumerable: true, writable: true, configurable: true });
  return next;
}

/** Writes a flag choice; the record stays the same object when nothing changes. */
export function setSourceFlag(ui: UiSettings, map: FlagMapKey, sourceId: string, value: boolean): UiSettings {
  if (!usableKey(sourceId) || own(ui[map], sourceId) === value) return ui;
  return { ...ui, [map]: withEntry(ui[map], sourceId, value) };
}

export function setSourceZoom(ui: UiSettings, sourceId: string, zoom: number): UiSettings {
  const value = normalizeZoom(zoom);
  if (!usableKey(sourceId) || own(ui.sourceWebsiteZoomLevels, sourceId) === value) return ui;
  return { ...ui, sourceWebsiteZoomLevels: withEntry(ui.sourceWebsiteZoomLevels, sourceId, value) };
}

export function removeSourceZoom(ui: UiSettings, sourceId: string): UiSettings {
  if (own(ui.sourceWebsiteZoomLevels, sourceId) === undefined) return ui;
  const next = { ...ui.sourceWebsiteZoomLevels };
  delete next[sourceId];
  return { ...ui, sourceWebsiteZoomLevels: next };
}

/** One zoom step (+1 or -1) from the zoom shown. */
export function steppedZoom(zoom: number, step: number): number {
  return normalizeZoom(zoom + step * 0.1);
}

export const toggledDark = (ui: UiSettings, sourceId: string) =>
  setSourceFlag(ui, "sourceWebsiteDarkModes", sourceId, !sourceChoices(ui, sourceId).dark);
export const toggledMobile = (ui: UiSettings, sourceId: string) =>
  setSourceFlag(ui, "sourceWebsiteMobileModes", sourceId, !sourceChoices(ui, sourceId).mobile);
export const toggledAdBlock = (ui: UiSettings, sourceId: string) =>
  setSourceFlag(ui, "sourceWebsiteAdBlockModes", sourceId, !sourceChoices(ui, sourceId).adBlock);
export const toggledAudio = (ui: UiSettings, sourceId: string) =>
  setSourceFlag(ui, "sourceWebsiteAudioModes", sourceId, !sourceChoices(ui, sourceId).audio);
