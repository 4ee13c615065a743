import { defaultUiSettings, normalizeUiSettings } from "../library/uiSettings";
import { darkAppearanceDescription, withFlag, withFontChoice, withRefreshInterval, withSystemFontFamily } from "./settingsWrites";

const base = defaultUiSettings("ru");

describe("what the settings controls write", () => {
  test.each([
    ["an offered interval as a number", 60, 60],
    ["an offered interval as the choice's text", "120", 120],
    ["a value outside the four", 45, 30],
    ["a text that is no number", "soon", 30],
    ["an empty choice", "", 30],
    ["a fraction the host would refuse", 15.5, 30],
  ])("the refresh interval: %s", (_, value, minutes) => {
    expect(withRefreshInterval(base, value).refreshIntervalMinutes).toBe(minutes);
  });

  test.each([
    ["jetbrains-mono", "jetbrains-mono"],
    ["system", "system"],
    ["comic-sans", "pt-mono"],
    [undefined, "pt-mono"],
  ])("the font choice %s gives %s", (value, font) => {
    expect(withFontChoice(base, value).fontChoice).toBe(font);
  });

  test.each([
    ["typed as written, blanks kept while typing", " Fira Code ", " Fira Code "],
    ["emptied, so the page falls back to the default", "", ""],
    ["cut at 80 characters", "x".repeat(81), "x".repeat(80)],
    ["counted in characters, a character outside the basic plane once", "𝔽".repeat(80), "𝔽".repeat(80)],
    ["never splitting a character at the limit", "𝔽".repeat(81), "𝔽".repeat(80)],
  ])("the system font's name: %s", (_, typed, stored) => {
    expect(withSystemFontFamily(base, typed).systemFontFamily).toBe(stored);
  });

  test("what was typed is cleaned and defaulted by the next normalisation", () => {
    expect(normalizeUiSettings(withSystemFontFamily(base, "  Fira Code  "), "RU").systemFontFamily).toBe("Fira Code");
    expect(normalizeUiSettings(withSystemFontFamily(base, ""), "RU").systemFontFamily).toBe("Consolas");
  });

  test.each([
    "rememberSourceViewModes",
    "refreshFeedsOnStartup",
    "periodicRefreshEnabled",
    "groupSimilar",
    "adBlockEnabled",
    "darkenWebsites",
    "hotkeysEnabled",
  ] as const)("the %s switch writes its flag and nothing else", (flag) => {
    const off = withFlag(base, flag, false);
    expect(off[flag]).toBe(false);
    expect({ ...off, [flag]: true }).toEqual(base);
    expect(withFlag(off, flag, true)[flag]).toBe(true);
  });

  test("a write that changes nothing hands back the same settings, so no change set follows", () => {
    expect(withFlag(base, "hotkeysEnabled", true)).toBe(base);
    expect(withRefreshInterval(base, 30)).toBe(base);
    expect(withFontChoice(base, "pt-mono")).toBe(base);
    expect(withSystemFontFamily(base, "Consolas")).toBe(base);
    expect(withRefreshInterval(base, 45)).toBe(base);
  });

  test("turning the scheduled refresh off keeps the interval for when it comes back", () => {
    const chosen = withRefreshInterval(base, 120);
    const again = withFlag(withFlag(chosen, "periodicRefreshEnabled", false), "periodicRefreshEnabled", true);
    expect(again.refreshIntervalMinutes).toBe(120);
  });

  test.each([
    [true, "dark", "Включено для источников без персонального выбора; его можно изменить в панели режима «Сайт»"],
    [true, "light", "Выбор применяется к новым источникам и включится вместе с тёмной темой приложения"],
    [false, "dark", "Источникам без персонального выбора оставляется исходное оформление; свой вариант задаётся в режиме «Сайт»"],
    [
      false,
      "light",
      "Источникам без персонального выбора оставляется исходное оформление; свой вариант задаётся в режиме «Сайт»",
    ],
  ] as const)("the dark-appearance description, switch %s in the %s theme", (on, theme, text) => {
    expect(darkAppearanceDescription(on, theme)).toBe(text);
  });
});
