import { defaultUiSettings, normalizeSystemFontFamily, normalizeUiSettings } from "./uiSettings";

describe("normalizeUiSettings", () => {
  test.each([
    ["textScale", 1.25, 1.3],
    ["textScale", 1.15, 1.2],
    ["textScale", 2, 1.4],
    ["textScale", "abc", 1],
    ["textScale", "0.9", 0.9],
    ["sourcesPaneWidth", 1000, 520],
    ["sourcesPaneWidth", 300.6, 301],
    ["sourcesPaneWidth", 300.5, 301],
    ["sourcesPaneWidth", null, 180],
    ["sourcesPaneWidth", undefined, 235],
    ["articlesPaneWidth", 10, 300],
    ["sidebarFoldersHeight", 400, 320],
    ["refreshIntervalMinutes", 45, 30],
    ["refreshIntervalMinutes", "60", 60],
    ["cacheLimitMb", "0", 0],
    ["cacheLimitMb", 2048, 1024],
    ["hotkeysEnabled", "false", true],
    ["hotkeysEnabled", false, false],
    ["starterCatalogSeen", "true", false],
    ["feedDensity", "ultra", "ultra"],
    ["feedDensity", "huge", "comfortable"],
    ["lightScheme", "dark-plum", "light-classic"],
    ["darkScheme", "dark-unknown", "dark-terminal"],
    ["darkScheme", "dark-amber-crt", "dark-amber-crt"],
    ["fontChoice", "comic-sans", "pt-mono"],
    ["systemFontFamily", "  Fira\u0007 Code\u007f  ", "Fira Code"],
    ["systemFontFamily", "   ", "Consolas"],
  ])("%s %j becomes %j", (key, value, expected) => {
    expect(normalizeUiSettings({ [key]: value }, "RU")[key as keyof ReturnType<typeof defaultUiSettings>]).toEqual(expected);
  });

  test.each([
    [{ locale: "en" }, "RU", "en"],
    [{ locale: "de" }, " ru ", "ru"],
    [{}, "US", "en"],
    [{}, null, "en"],
  ])("locale of %j with region %j is %s", (settings, region, locale) => {
    expect(normalizeUiSettings(settings, region).locale).toBe(locale);
  });

  test("an empty record gives every default, in the page's field order", () => {
    const normalized = normalizeUiSettings(undefined, "RU");
    expect(normalized).toEqual(defaultUiSettings("ru"));
    expect(Object.keys(normalized)).toHaveLength(28);
  });

  test("maps keep trimmed keys of the right kind and at most 2000 entries", () => {
    const many = Object.fromEntries(Array.from({ length: 2001 }, (_, i) => [`feed-${i}`, "site"]));
    const normalized = normalizeUiSettings(
      {
        sourceViewModes: many,
        sourceWebsiteDarkModes: { " a ": true, b: "true", "": false, [`${"k".repeat(201)}`]: true, __proto__x: false },
        sourceWebsiteZoomLevels: { a: 1.25, b: 9, c: Number.NaN, d: "2" },
        sourceWebsiteAudioModes: [true, false],
      },
      "RU",
    );
    expect(Object.keys(normalized.sourceViewModes)).toHaveLength(2000);
    expect(normalized.sourceViewModes["feed-2000"]).toBeUndefined();
    expect(normalized.sourceWebsiteDarkModes).toEqual({ a: true, __proto__x: false });
    expect(normalized.sourceWebsiteZoomLevels).toEqual({ a: 1.3, b: 3 });
    expect(normalized.sourceWebsiteAudioModes).toEqual({});
  });

  test("a __proto__ key is stored as an ordinary entry", () => {
    const raw = JSON.parse('{"sourceWebsiteMobileModes": {"__proto__": true}}');
    const normalized = normalizeUiSettings(raw, "RU");
    expect(Object.keys(normalized.sourceWebsiteMobileModes)).toEqual(["__proto__"]);
    expect(Object.getPrototypeOf(normalized.sourceWebsiteMobileModes)).toBe(Object.prototype);
  });

  test("system font family keeps 80 code points", () => {
    expect(Array.from(normalizeSystemFontFamily("😀".repeat(90)))).toHaveLength(80);
  });
});
