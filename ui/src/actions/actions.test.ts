import { defaultUiSettings } from "../library/uiSettings";
import { DEFAULT_BACKUP } from "../library/records";
import type { UiSettings } from "../library/records";
import { textsFor } from "../texts/testTexts";
import type { Action, ActionContext } from "./action";
import { isEnabled, labelText, shownLabel } from "./action";
import { createActionRegistry, menuEntries, MENUS } from "./menus";
import type { MenuKey } from "./menus";
import { ActionRegistry } from "./registry";
import type { ReadingController } from "../articles/readingController";
import type { ReaderController } from "../reader/readerController";
import type { CacheBudget } from "../reader/cacheBudget";
import { press } from "./testKeys";
import { actionForKey, matchesShortcut } from "./shortcuts";
import type { KeyPress } from "./shortcuts";
import { makeArticle } from "../library/testRecords";

const texts = textsFor;

interface ReadingShape {
  readonly listed?: number;
  readonly label?: string;
  readonly libraryLoaded?: boolean;
  /** The article open in the reading pane (it is in the library). */
  readonly selected?: string;
}

/** The part of the reading controller the actions use, recording each call. */
function fakeReading(shape: ReadingShape, calls: string[]): ReadingController {
  const record = (name: string) => () => void calls.push(name);
  const reading: Pick<
    ReadingController,
    | "refreshAll"
    | "markListRead"
    | "markListReadLabel"
    | "listedArticles"
    | "hasListedArticles"
    | "focusSearch"
    | "setDensity"
    | "get"
    | "toggleFavorite"
    | "toggleReadLater"
    | "toggleRead"
  > = {
    get: () => ({ selectedArticleId: shape.selected ?? null }) as ReturnType<ReadingController["get"]>,
    toggleFavorite: (id) => void calls.push(`toggleFavorite ${id}`),
    toggleReadLater: (id) => void calls.push(`toggleReadLater ${id}`),
    toggleRead: (id) => void calls.push(`toggleRead ${id}`),
    refreshAll: record("refreshAll"),
    markListRead: record("markListRead"),
    focusSearch: record("focusSearch"),
    setDensity: (density) => void calls.push(`setDensity ${density}`),
    markListReadLabel: () => shape.label ?? "MARK ALL AS READ",
    listedArticles: () => Array.from({ length: shape.listed ?? 0 }) as ReturnType<ReadingController["listedArticles"]>,
    hasListedArticles: () => (shape.listed ?? 0) > 0,
  };
  return reading as ReadingController;
}

function context(ui: Partial<UiSettings> = {}, calls: string[] = [], shape: ReadingShape = {}): ActionContext {
  return {
    texts: texts("ru"),
    library: {
      folders: [],
      feeds: [],
      articles: shape.selected ? [makeArticle(shape.selected, "feed-1")] : [],
      theme: "light",
      backup: DEFAULT_BACKUP,
      ui: { ...defaultUiSettings("ru"), ...ui },
    },
    updateUi: () => calls.push("updateUi"),
    startClose: () => calls.push("startClose"),
    openThemePicker: () => calls.push("openThemePicker"),
    openDataDialog: () => calls.push("openDataDialog"),
    closeMenu: () => calls.push("closeMenu"),
    workspaceWidth: () => 1200,
    reading: fakeReading(shape, calls),
    reader: { showReaderView: () => calls.push("showReaderView") } as unknown as ReaderController,
    cache: { openDialog: () => calls.push("openDialog") } as unknown as CacheBudget,
    libraryLoaded: shape.libraryLoaded ?? true,
    dialogs: {
      openAddSource: () => calls.push("openAddSource"),
      openCatalog: () => calls.push("openCatalog"),
      openFolderManager: (id) => calls.push(`openFolderManager ${id ?? ""}`),
      openHelp: () => calls.push("openHelp"),
      openSettings: () => calls.push("openSettings"),
    },
  };
}

describe("the menus", () => {
  const registry = createActionRegistry();
  const drawn = (menu: MenuKey, locale: "ru" | "en") =>
    menuEntries(registry, menu).map(({ action, separatorAfter }) =>
      [labelText(action.label, texts(locale)), action.shortcut ?? "", isEnabled(action, context()), separatorAfter].join(" | "),
    );

  test.each([
    [
      "file",
      "en",
      [
        "Add source… | Ctrl+N | true | false",
        "Source catalog… |  | true | true",
        "Data and storage… |  | true | true",
        "Exit | Alt+F4 | true | false",
      ],
    ],
    [
      "view",
      "ru",
      [
        "Оформление… |  | true | true",
        "Подробный список |  | true | false",
        "Компактный список |  | true | false",
        "Минимальный список |  | true | true",
        "Сбросить размеры панелей |  | true | false",
      ],
    ],
    [
      "feed",
      "en",
      ["REFRESH FEED | F5 | true | false", "MARK ALL AS READ |  | false | true", "Manage folders… |  | true | false"],
    ],
    ["help", "en", ["Help and keyboard shortcuts… |  | true | false"]],
  ] as const)("%s in %s: labels, shortcuts, enabled entries and separators", (menu, locale, entries) => {
    expect(drawn(menu, locale)).toEqual(entries);
  });

  test("name only registered actions and never end on a separator", () => {
    for (const ids of Object.values(MENUS)) {
      expect(ids.at(-1)).not.toBe("-");
      for (const id of ids) if (id !== "-") expect(() => registry.get(id)).not.toThrow();
    }
  });

  test("the density entries check the current density and hand theirs to the reading side", () => {
    const density = menuEntries(registry, "view").filter(({ action }) => action.id.startsWith("articles.density."));
    expect(density.map(({ action }) => action.checked?.(context({ feedDensity: "compact" })))).toEqual([false, true, false]);
    const calls: string[] = [];
    density[2]!.action.run(context({}, calls));
    expect(calls).toEqual(["setDensity ultra"]);
  });

  test.each([
    ["an empty list", { listed: 0 }, false],
    ["a listed article", { listed: 1 }, true],
  ] as const)("marking the list read with %s: enabled %s", (_, shape, enabled) => {
    const calls: string[] = [];
    const markAll = registry.get("articles.markAllRead");
    expect(isEnabled(markAll, context({}, calls, shape))).toBe(enabled);
    markAll.run(context({}, calls, shape));
    expect(calls).toEqual(["markListRead"]);
  });

  test("the mark-read entry and button say what the reading side calls the list", () => {
    const shown = context({}, [], { listed: 2, label: "MARK THE CURRENT LIST AS READ" });
    const markAll = registry.get("articles.markAllRead");
    expect([shownLabel(markAll, shown, "menu"), shownLabel(markAll, shown, "toolbar")]).toEqual([
      "MARK THE CURRENT LIST AS READ",
      "MARK THE CURRENT LIST AS READ",
    ]);
    expect(shownLabel(registry.get("sources.add"), shown, "toolbar")).toBe("ДОБАВИТЬ ИСТОЧНИК");
  });

  test("refreshing waits for a loaded library", () => {
    const calls: string[] = [];
    const refresh = registry.get("sources.refreshAll");
    expect(isEnabled(refresh, context({}, calls, { libraryLoaded: false }))).toBe(false);
    refresh.run(context({}, calls));
    expect(calls).toEqual(["refreshAll"]);
  });

  test("the data entry opens the data dialog", () => {
    const calls: string[] = [];
    registry.get("data.open").run(context({}, calls));
    expect(calls).toEqual(["openDataDialog"]);
  });
});

describe("the registry", () => {
  test("refuses an id twice and names an unknown one", () => {
    const action: Action = { id: "x", label: "x", run: () => undefined };
    expect(() => new ActionRegistry([action, action])).toThrow("action x is registered twice");
    expect(() => new ActionRegistry([action]).get("y")).toThrow("no action y is registered");
  });
});

describe("shortcuts", () => {
  test.each([
    ["Alt+F4", press("F4", { altKey: true }), true],
    ["Alt+F4", press("F4", { altKey: true, ctrlKey: true }), true],
    ["Alt+F4", press("F4"), false],
    ["Ctrl+N", press("n", { ctrlKey: true }), true],
    ["Ctrl+N", press("N", { metaKey: true, shiftKey: true }), true],
    ["Ctrl+N", press("n"), false],
    ["Ctrl+N", press("т", { ctrlKey: true, code: "KeyN" }), true],
    ["Ctrl+N", press("т", { code: "KeyN" }), false],
    ["Ctrl+K", press("k", { metaKey: true }), true],
    ["F5", press("F5"), true],
    ["F5", press("f5"), false],
    ["Escape", press("Escape", { shiftKey: true }), true],
    ["Shift+F", press("F"), false],
  ] as const)("%s against %o: %s", (shortcut, key, matches) => {
    expect(matchesShortcut(shortcut, key)).toBe(matches);
  });

  const registry = createActionRegistry();
  test.each([
    ["Alt+F4 closes with shortcuts on", press("F4", { altKey: true }), true, "app.exit"],
    ["Alt+F4 closes with shortcuts off", press("F4", { altKey: true }), false, "app.exit"],
    ["Escape closes menus with shortcuts off", press("Escape"), false, "app.closeMenus"],
    ["F5 refreshes", press("F5"), true, "sources.refreshAll"],
    ["F5 waits with shortcuts off", press("F5"), false, undefined],
    ["Ctrl+N adds a source", press("n", { ctrlKey: true }), true, "sources.add"],
    ["Ctrl+N adds a source on a Russian layout", press("т", { ctrlKey: true, code: "KeyN" }), true, "sources.add"],
    ["Ctrl+K goes to the search box", press("k", { ctrlKey: true }), true, "search.focus"],
  ] as const)("%s", (_, key, shortcutsOn, id) => {
    expect(actionForKey(registry.all(), key, context(), shortcutsOn)?.id).toBe(id);
  });

  test("F5 finds nothing while the library is not loaded", () => {
    expect(actionForKey(registry.all(), press("F5"), context({}, [], { libraryLoaded: false }), true)).toBeUndefined();
  });

  test("with shortcuts off only the always-active actions answer", () => {
    const calls: string[] = [];
    const plain: Action = { id: "plain", label: "plain", shortcut: "F9", run: () => calls.push("plain") };
    expect(actionForKey([plain], press("F9"), context(), false)).toBeUndefined();
    expect(actionForKey([plain], press("F9"), context(), true)).toBe(plain);
  });
});

describe("the key table", () => {
  const registry = createActionRegistry();
  const open = { selected: "feed-1:item-1" };
  // [key press, what it does with shortcuts on, with shortcuts off]; "-" is nothing.
  const table: ReadonlyArray<readonly [string, KeyPress, string, string]> = [
    ["Alt+F4", press("F4", { altKey: true }), "app.exit", "app.exit"],
    ["F11", press("F11"), "app.noFullScreen", "app.noFullScreen"],
    ["Ctrl+K", press("k", { ctrlKey: true }), "search.focus", "-"],
    ["Ctrl+K (upper case)", press("K", { ctrlKey: true, shiftKey: true }), "search.focus", "-"],
    ["Ctrl+N", press("n", { ctrlKey: true }), "sources.add", "-"],
    ["F5", press("F5"), "sources.refreshAll", "-"],
    ["Escape", press("Escape"), "app.closeMenus", "app.closeMenus"],
    ["F", press("f"), "articles.toggleFavorite", "-"],
    ["Shift+F", press("F", { shiftKey: true }), "articles.toggleFavorite", "-"],
    ["L", press("l"), "articles.toggleReadLater", "-"],
    ["M", press("m"), "articles.toggleRead", "-"],
    ["F typed into a field", press("f", { typing: true }), "-", "-"],
    ["Ctrl+F", press("f", { ctrlKey: true }), "-", "-"],
    ["Alt+M", press("m", { altKey: true }), "-", "-"],
    ["Meta+L", press("l", { metaKey: true }), "-", "-"],
  ];
  test.each(table)("%s: %s with shortcuts on, %s with them off", (_, key, on, off) => {
    expect(actionForKey(registry.all(), key, context({}, [], open), true)?.id ?? "-").toBe(on);
    expect(actionForKey(registry.all(), key, context({}, [], open), false)?.id ?? "-").toBe(off);
  });

  test("F, L and M find nothing while no article is open", () => {
    for (const key of ["f", "l", "m"]) expect(actionForKey(registry.all(), press(key), context(), true)).toBeUndefined();
  });

  test.each([
    ["f", "toggleFavorite feed-1:item-1"],
    ["l", "toggleReadLater feed-1:item-1"],
    ["m", "toggleRead feed-1:item-1"],
  ])("%s toggles its mark of the open article", (key, call) => {
    const calls: string[] = [];
    actionForKey(registry.all(), press(key), context({}, calls, open), true)!.run(context({}, calls, open));
    expect(calls).toEqual([call]);
  });

  test("the menus open the catalog, the folder manager on no folder, help and the settings", () => {
    const calls: string[] = [];
    for (const id of ["catalog.open", "folders.manage", "help.open", "settings.open"]) registry.get(id).run(context({}, calls));
    expect(calls).toEqual(["openCatalog", "openFolderManager ", "openHelp", "openSettings"]);
  });
});
