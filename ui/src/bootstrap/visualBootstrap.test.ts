// @vitest-environment jsdom
import { detectRegion, localeForRegion, regionOfLocale } from "../library/region";
import { paintBootScreen } from "./bootScreen";
import {
  VISUAL_BOOTSTRAP_KEY,
  applyVisualBootstrap,
  clearVisualBootstrap,
  readVisualBootstrap,
  writeVisualBootstrap,
} from "./visualBootstrap";
import { defaultUiSettings } from "../library/uiSettings";

function prefersDark(dark: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: dark && query.includes("dark") }));
}

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("regions", () => {
  test.each([
    ["ru-RU", "RU"],
    ["ru", "RU"],
    ["en", "US"],
    ["en-GB", "GB"],
    ["", ""],
    ["!!", ""],
    [undefined, ""],
  ])("region of %j is %j", (tag, region) => {
    expect(regionOfLocale(tag)).toBe(region);
  });

  test("the page language wins over the formatter's locale", () => {
    expect(detectRegion("", "ru")).toBe("RU");
    expect(detectRegion("de-AT", "ru-RU")).toBe("AT");
  });

  test.each([
    [" ru ", "ru"],
    ["RU", "ru"],
    ["US", "en"],
    ["", "en"],
    [7, "en"],
  ])("locale for %j is %s", (region, locale) => {
    expect(localeForRegion(region)).toBe(locale);
  });
});

describe("visual bootstrap record", () => {
  const store = (value: unknown) =>
    localStorage.setItem(VISUAL_BOOTSTRAP_KEY, typeof value === "string" ? value : JSON.stringify(value));

  test("a record with only the theme: default scheme, Russian, default fonts", () => {
    prefersDark(false);
    store({ theme: "dark" });
    expect(readVisualBootstrap()).toEqual({
      theme: "dark",
      scheme: "dark-terminal",
      locale: "ru",
      fontChoice: "pt-mono",
      systemFontFamily: "Consolas",
    });
  });

  test.each([
    ["not JSON", "{", "light"],
    ["null", "null", "light"],
    ["zero", "0", "light"],
  ])("%s gives the default record", (_name, text) => {
    prefersDark(false);
    store(text);
    vi.stubGlobal("navigator", { language: "ru-RU" });
    expect(readVisualBootstrap()).toMatchObject({ theme: "light", scheme: "light-classic", locale: "ru" });
    vi.stubGlobal("navigator", { language: "en-US" });
    expect(readVisualBootstrap().locale).toBe("en");
  });

  test("a number record: every field falls back and the locale is Russian", () => {
    prefersDark(true);
    store("5");
    expect(readVisualBootstrap()).toEqual({
      theme: "dark",
      scheme: "dark-terminal",
      locale: "ru",
      fontChoice: "pt-mono",
      systemFontFamily: "Consolas",
    });
  });

  test("an unknown theme asks the system; a scheme is used unchanged; the font family is cut", () => {
    prefersDark(true);
    store({ theme: "blue", scheme: "light-sage", locale: "en", fontChoice: "system", systemFontFamily: ` ${"F".repeat(100)} ` });
    expect(readVisualBootstrap()).toEqual({
      theme: "dark",
      scheme: "light-sage",
      locale: "en",
      fontChoice: "system",
      systemFontFamily: "F".repeat(80),
    });
    store({ systemFontFamily: "   " });
    expect(readVisualBootstrap().systemFontFamily).toBe("Consolas");
  });

  test("write stores the current theme's scheme; clear removes the record", () => {
    writeVisualBootstrap("light", { ...defaultUiSettings("en"), lightScheme: "light-rose", fontChoice: "ibm-plex-mono" });
    expect(JSON.parse(localStorage.getItem(VISUAL_BOOTSTRAP_KEY)!)).toEqual({
      theme: "light",
      scheme: "light-rose",
      locale: "en",
      fontChoice: "ibm-plex-mono",
      systemFontFamily: "Consolas",
    });
    clearVisualBootstrap();
    expect(localStorage.getItem(VISUAL_BOOTSTRAP_KEY)).toBeNull();
  });

  test("a throwing storage is ignored", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    });
    prefersDark(false);
    expect(readVisualBootstrap().theme).toBe("light");
    expect(() => writeVisualBootstrap("dark", defaultUiSettings("ru"))).not.toThrow();
    expect(() => clearVisualBootstrap()).not.toThrow();
  });

  test("apply puts the appearance on the root element; the boot screen follows the language", () => {
    const root = document.createElement("html");
    applyVisualBootstrap(
      { theme: "dark", scheme: "light-sage", locale: "en", fontChoice: "system", systemFontFamily: 'My "Font"' },
      root,
    );
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(root.getAttribute("data-scheme")).toBe("light-sage");
    expect(root.getAttribute("data-font")).toBe("system");
    expect(root.style.getPropertyValue("--kavri-system-font")).toBe('"My \\"Font\\""');
    expect(root.getAttribute("lang")).toBe("en");
    const mount = document.createElement("div");
    paintBootScreen(mount, "en");
    expect(mount.querySelector("main.kavri-boot")?.getAttribute("aria-label")).toBe("Starting _kavri");
    expect(mount.querySelector(".kavri-boot-body strong")?.textContent).toBe("LOADING DATA");
    paintBootScreen(mount, "ru");
    expect(mount.querySelectorAll("main")).toHaveLength(1);
    expect(mount.textContent).toContain("ЗАГРУЗКА ДАННЫХ");
    expect(mount.querySelector("header span")?.textContent).toBe("Каври");
  });
});
