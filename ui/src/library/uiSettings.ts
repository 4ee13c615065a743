// UI settings: defaults and the normaliser every settings record passes when it comes from the
// host, a backup or the visual bootstrap. The normaliser never fails: a bad value gets its default.

import { darkSchemeOrDefault, lightSchemeOrDefault } from "./colorSchemes";
import { localeForRegion } from "./region";
import { clamp, roundClamp, roundToTenth, toNumber } from "./numbers";
import type { FeedDensity, FontChoice, Locale, UiSettings, ViewMode } from "./records";

export const FEED_DENSITIES: readonly FeedDensity[] = ["comfortable", "compact", "ultra"];
export const FONT_CHOICES: readonly FontChoice[] = ["pt-mono", "jetbrains-mono", "ibm-plex-mono", "system"];
export const REFRESH_INTERVALS: readonly number[] = [15, 30, 60, 120];
export const CACHE_LIMITS_MB: readonly number[] = [500, 1024, 3072, 5120, 10240, 0];
const VIEW_MODES: readonly ViewMode[] = ["rss", "reader", "site"];

export const PANE_LIMITS = {
  sourcesPaneWidth: { min: 180, max: 520, fallback: 235 },
  articlesPaneWidth: { min: 300, max: 720, fallback: 430 },
  sidebarFeedHeight: { min: 88, max: 260, fallback: 128 },
  sidebarLibraryHeight: { min: 72, max: 180, fallback: 92 },
  sidebarFoldersHeight: { min: 68, max: 320, fallback: 150 },
} as const;

export const TEXT_SCALE = { min: 0.8, max: 1.4, fallback: 1 } as const;
export const DEFAULT_SYSTEM_FONT = "Consolas";
const MAP_KEY_LIMIT = 200;
const MAP_ENTRY_LIMIT = 2000;
const SYSTEM_FONT_LIMIT = 80;

export function defaultUiSettings(locale: Locale): UiSettings {
  return {
    locale,
    starterCatalogSeen: false,
    feedDensity: "comfortable",
    groupSimilar: true,
    refreshFeedsOnStartup: true,
    periodicRefreshEnabled: true,
    refreshIntervalMinutes: 30,
    sourcesPaneWidth: 235,
    articlesPaneWidth: 430,
    textScale: 1,
    lightScheme: "light-classic",
    darkScheme: "dark-terminal",
    adBlockEnabled: true,
    darkenWebsites: true,
    sourceWebsiteDarkModes: {},
    sourceWebsiteAudioModes: {},
    sourceWebsiteMobileModes: {},
    sourceWebsiteAdBlockModes: {},
    sourceWebsiteZoomLevels: {},
    rememberSourceViewModes: true,
    sourceViewModes: {},
    cacheLimitMb: 1024,
    hotkeysEnabled: true,
    fontChoice: "pt-mono",
    systemFontFamily: DEFAULT_SYSTEM_FONT,
    sidebarFeedHeight: 128,
    sidebarLibraryHeight: 92,
    sidebarFoldersHeight: 150,
  };
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function oneOf<T>(allowed: readonly T[], value: unknown, fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function flagDefaultTrue(value: unknown): boolean {
  return value !== false;
}

function pixels(value: unknown, limits: { min: number; max: number; fallback: number }): number {
  const number = toNumber(value);
  return Number.isFinite(number) ? roundClamp(number, limits.min, limits.max) : limits.fallback;
}

export function normalizeTextScale(value: unknown): number {
  const number = toNumber(value);
  if (!Number.isFinite(number)) return TEXT_SCALE.fallback;
  return clamp(roundToTenth(number), TEXT_SCALE.min, TEXT_SCALE.max);
}

/** Removes control characters, trims and keeps at most 80 code points; blank gives "Consolas". */
export function normalizeSystemFontFamily(value: unknown): string {
  if (typeof value !== "string" || value.trim() === "") return DEFAULT_SYSTEM_FONT;
  const cleaned = value.replace(/[\u0000-\u001f\u007f]/g, "").trim();
  if (cleaned === "") return DEFAULT_SYSTEM_FONT;
  return Array.from(cleaned).slice(0, SYSTEM_FONT_LIMIT).join("");
}

/** A map keyed by feed id: trimmed keys of 1..200 units, values of the map's kind, 2000 at most. */
function normalizeMap<T>(value: unknown, read: (entry: unknown) => T | undefined): Record<string, T> {
  const result: Record<string, T> = {};
  if (!isPlainObject(value)) return result;
  let kept = 0;
  for (const [rawKey, rawValue] of Object.entries(value)) {
    if (kept >= MAP_ENTRY_LIMIT) break;
    const key = rawKey.trim();
    if (key === "" || key.length > MAP_KEY_LIMIT) continue;
    const entry = read(rawValue);
    if (entry === undefined) continue;
    if (!Object.prototype.hasOwnProperty.call(result, key)) kept += 1;
    // defineProperty keeps a key such as "__proto__" an ordinary entry.
    Object.defineProperty(result, key, { value: entry, enumerable: true, writable: true, configurable: true });
  }
  return result;
}

const readFlag = (entry: unknown) => (entry === true || entry === false ? entry : undefined);
const readViewMode = (entry: unknown) => (VIEW_MODES.includes(entry as ViewMode) ? (entry as ViewMode) : undefined);
const readZoom = (entry: unknown) =>
  typeof entry === "number" && Number.isFinite(entry) ? clamp(roundToTenth(entry), 0.5, 3) : undefined;

export function normalizeUiSettings(settings: unknown, region: unknown): UiSettings {
  const raw = isPlainObject(settings) ? settings : {};
  const locale: Locale = raw.locale === "ru" || raw.locale === "en" ? raw.locale : localeForRegion(region);
  const defaults = defaultUiSettings(locale);
  const refresh = toNumber(raw.refreshIntervalMinutes);
  const cache = toNumber(raw.cacheLimitMb);
  return {
    locale,
    starterCatalogSeen: raw.starterCatalogSeen === true,
    feedDensity: oneOf(FEED_DENSITIES, raw.feedDensity, defaults.feedDensity),
    groupSimilar: flagDefaultTrue(raw.groupSimilar),
    refreshFeedsOnStartup: flagDefaultTrue(raw.refreshFeedsOnStartup),
    periodicRefreshEnabled: flagDefaultTrue(raw.periodicRefreshEnabled),
    refreshIntervalMinutes: REFRESH_INTERVALS.includes(refresh) ? refresh : defaults.refreshIntervalMinutes,
    sourcesPaneWidth: pixels(raw.sourcesPaneWidth, PANE_LIMITS.sourcesPaneWidth),
    articlesPaneWidth: pixels(raw.articlesPaneWidth, PANE_LIMITS.articlesPaneWidth),
    textScale: normalizeTextScale(raw.textScale),
    lightScheme: lightSchemeOrDefault(raw.lightScheme),
    darkScheme: darkSchemeOrDefault(raw.darkScheme),
    adBlockEnabled: flagDefaultTrue(raw.adBlockEnabled),
    darkenWebsites: flagDefaultTrue(raw.darkenWebsites),
    sourceWebsiteDarkModes: normalizeMap(raw.sourceWebsiteDarkModes, readFlag),
    sourceWebsiteAudioModes: normalizeMap(raw.sourceWebsiteAudioModes, readFlag),
    sourceWebsiteMobileModes: normalizeMap(raw.sourceWebsiteMobileModes, readFlag),
    sourceWebsiteAdBlockModes: normalizeMap(raw.sourceWebsiteAdBlockModes, readFlag),
    sourceWebsiteZoomLevels: normalizeMap(raw.sourceWebsiteZoomLevels, readZoom),
    rememberSourceViewModes: flagDefaultTrue(raw.rememberSourceViewModes),
    sourceViewModes: normalizeMap(raw.sourceViewModes, readViewMode),
    cacheLimitMb: CACHE_LIMITS_MB.includes(cache) ? cache : defaults.cacheLimitMb,
    hotkeysEnabled: flagDefaultTrue(raw.hotkeysEnabled),
    fontChoice: oneOf(FONT_CHOICES, raw.fontChoice, defaults.fontChoice),
    systemFontFamily: normalizeSystemFontFamily(raw.systemFontFamily),
    sidebarFeedHeight: pixels(raw.sidebarFeedHeight, PANE_LIMITS.sidebarFeedHeight),
    sidebarLibraryHeight: pixels(raw.sidebarLibraryHeight, PANE_LIMITS.sidebarLibraryHeight),
    sidebarFoldersHeight: pixels(raw.sidebarFoldersHeight, PANE_LIMITS.sidebarFoldersHeight),
  };
}
