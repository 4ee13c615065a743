// What each control of the settings dialog writes into the UI settings: one setting, at once, in
// the form the store keeps. A value outside a choice's list leaves the settings as they are, so a
// control can never put a value into a change set that the host would refuse.

import { FONT_CHOICES, REFRESH_INTERVALS } from "../library/uiSettings";
import type { FontChoice, Theme, UiSettings } from "../library/records";

/** The flags that the dialog's switches turn on and off. */
export type SettingsFlag =
  | "rememberSourceViewModes"
  | "refreshFeedsOnStartup"
  | "periodicRefreshEnabled"
  | "groupSimilar"
  | "adBlockEnabled"
  | "darkenWebsites"
  | "hotkeysEnabled";

const SYSTEM_FONT_LIMIT = 80;

export function withFlag(ui: UiSettings, flag: SettingsFlag, on: boolean): UiSettings {
  return ui[flag] === on ? ui : { ...ui, [flag]: on };
}

/** The interval as a number of minutes; anything but the four offered values changes nothing. */
export function withRefreshInterval(ui: UiSettings, value: unknown): UiSettings {
  const minutes =
    typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : Number.NaN;
  if (!REFRESH_INTERVALS.includes(minutes) || ui.refreshIntervalMinutes === minutes) return ui;
  return { ...ui, refreshIntervalMinutes: minutes };
}

export function withFontChoice(ui: UiSettings, value: unknown): UiSettings {
  if (!FONT_CHOICES.includes(value as FontChoice) || ui.fontChoice === value) return ui;
  return { ...ui, fontChoice: value as FontChoice };
}

/**
 * The system font's name as typed, so that the field shows what the user writes (the clean-up of
 * blanks and control characters comes with the next normalisation); never longer than the store
 * keeps, counted in characters, even when pasted.
 */
export function withSystemFontFamily(ui: UiSettings, typed: string): UiSettings {
  const characters = [...typed];
  const text = characters.length > SYSTEM_FONT_LIMIT ? characters.slice(0, SYSTEM_FONT_LIMIT).join("") : typed;
  return ui.systemFontFamily === text ? ui : { ...ui, systemFontFamily: text };
}

/** The dark-appearance switch's description: it depends on the application's theme while on. */
export function darkAppearanceDescription(on: boolean, theme: Theme): string {
  if (!on) {
    return "Источникам без персонального выбора оставляется исходное оформление; свой вариант задаётся в режиме «Сайт»";
  }
  return theme === "dark"
    ? "Включено для источников без персонального выбора; его можно изменить в панели режима «Сайт»"
    : "Выбор применяется к новым источникам и включится вместе с тёмной темой приложения";
}
