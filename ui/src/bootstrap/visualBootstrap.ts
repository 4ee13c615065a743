// The appearance of the last run, kept in local storage, so that the very first frame of a start
// already has the user's theme, scheme, font and language.

import type { FontChoice, Locale, Theme, UiSettings } from "../library/records";
import { detectRegion, localeForRegion } from "../library/region";

export const VISUAL_BOOTSTRAP_KEY = "kavri:v3:visual-bootstrap";

export interface VisualBootstrap {
  readonly theme: Theme;
  readonly scheme: string;
  readonly locale: Locale;
  readonly fontChoice: FontChoice;
  readonly systemFontFamily: string;
}

export function systemPrefersDark(): boolean {
  try {
    return typeof matchMedia === "function" && matchMedia("(prefers-color-scheme: dark)").matches;
  } catch {
    return false;
  }
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function defaultScheme(theme: Theme): string {
  return theme === "dark" ? "dark-terminal" : "light-classic";
}

function defaultRecord(): VisualBootstrap {
  const theme: Theme = systemPrefersDark() ? "dark" : "light";
  return {
    theme,
    scheme: defaultScheme(theme),
    locale: localeForRegion(detectRegion()),
    fontChoice: "pt-mono",
    systemFontFamily: "Consolas",
  };
}

function readStored(): unknown {
  try {
    const text = storage()?.getItem(VISUAL_BOOTSTRAP_KEY);
    return text == null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

export function readVisualBootstrap(): VisualBootstrap {
  const stored = readStored();
  if (!stored) return defaultRecord();
  const raw = (typeof stored === "object" ? stored : {}) as Record<string, unknown>;
  const theme: Theme = raw.theme === "dark" || raw.theme === "light" ? raw.theme : systemPrefersDark() ? "dark" : "light";
  const family = typeof raw.systemFontFamily === "string" ? raw.systemFontFamily.trim() : "";
  return {
    theme,
    scheme: typeof raw.scheme === "string" && raw.scheme !== "" ? raw.scheme : defaultScheme(theme),
    locale: raw.locale === "en" ? "en" : "ru",
    fontChoice:
      raw.fontChoice === "jetbrains-mono" || raw.fontChoice === "ibm-plex-mono" || raw.fontChoice === "system"
        ? raw.fontChoice
        : "pt-mono",
    systemFontFamily: family !== "" ? family.slice(0, 80) : "Consolas",
  };
}

export interface PageAppearance {
  readonly theme: Theme;
  readonly scheme: string;
  readonly fontChoice: FontChoice;
  readonly systemFontFamily: string;
  readonly locale: Locale;
}

export function applyVisualBootstrap(record: PageAppearance, root: HTMLElement = document.documentElement): void {
  root.setAttribute("data-theme", record.theme);
  root.setAttribute("data-scheme", record.scheme);
  root.setAttribute("data-font", record.fontChoice);
  root.style.setProperty("--kavri-system-font", JSON.stringify(record.systemFontFamily));
  root.setAttribute("lang", record.locale);
}

export function writeVisualBootstrap(theme: Theme, settings: UiSettings): void {
  const store = storage();
  if (!store) return;
  const record: VisualBootstrap = {
    theme,
    scheme: theme === "light" ? settings.lightScheme : settings.darkScheme,
    locale: settings.locale,
    fontChoice: settings.fontChoice,
    systemFontFamily: settings.systemFontFamily,
  };
  try {
    store.setItem(VISUAL_BOOTSTRAP_KEY, JSON.stringify(record));
  } catch {
    // A full or refused storage only costs the next start its remembered look.
  }
}

export function clearVisualBootstrap(): void {
  try {
    storage()?.removeItem(VISUAL_BOOTSTRAP_KEY);
  } catch {
    // Nothing to keep: the next start falls back to the default look either way.
  }
}
