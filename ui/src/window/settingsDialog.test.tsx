// The settings dialog in the window over the stand-in host: opened from the menu bar, every
// control writing its setting into the store at once, the three ways to close it, the keyboard
// switch turning the shortcuts off, the database section and the notice a move leaves behind.
import { act } from "react";
import { buttonIn, click, eachWindowTest, mountWindow, recordScrollsIntoView, type, waitFor } from "./pageTestKit";
import type { MountedWindow } from "./pageTestKit";
import { FakeHost } from "../host/fakeHost";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import { STORAGE_MOVED_KEY } from "../storage/storageNotice";
import type { DatabaseLocationInfo } from "../host/hostClient";

let shown: MountedWindow;
const $ = <T extends Element = HTMLElement>(selector: string) => shown.element.querySelector<T>(selector);
const dialog = () => $(".settings-dialog");
const key = (init: KeyboardEventInit) =>
  act(
    async () =>
      void (document.activeElement ?? document.body).dispatchEvent(
        new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }),
      ),
  );
const change = (element: HTMLSelectElement | HTMLInputElement, value: string) =>
  act(async () => {
    const prototype = element instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(element, value);
    element.dispatchEvent(new Event("change", { bubbles: true }));
  });
const switchOf = (setting: string) => $<HTMLInputElement>(`.settings-switch[data-setting="${setting}"] input`)!;

const CUSTOM: DatabaseLocationInfo = {
  path: "/srv/kavri/kavri-v3.db",
  directory: "/srv/kavri",
  defaultDirectory: "/home/u/.local/share/ru.kavri.app",
  isDefault: false,
  exists: true,
  sizeBytes: 1_572_864,
};

async function open(host = new FakeHost(), location: () => unknown = () => CUSTOM): Promise<FakeHost> {
  await host.invoke("save_persisted_state", {
    state: makeSnapshot({ feeds: [makeFeed("a")], articles: [makeArticle("a:1", "a")] }),
  });
  host.on("get_database_location", location);
  host.on("get_content_blocker_status", () => ({
    source: "builtin",
    ruleCount: 23,
    byteCount: 0,
    updatedAt: null,
    filterNames: ["_kavri built-in filter"],
    blockedRequests: 4,
    updateRecommended: true,
  }));
  shown = windows.keep(await mountWindow(host));
  return host;
}

async function openSettings() {
  await click(buttonIn($(".menu-bar")!, "Настройки"));
  await waitFor("the settings dialog", () => dialog() !== null);
}

/** The settings the store holds once the change set has gone out. */
async function storedUi(host: FakeHost, test: (ui: Record<string, unknown>) => boolean) {
  await waitFor("the setting in the store", () => test(host.ui));
}

beforeEach(() => {
  sessionStorage.clear();
});

const windows = eachWindowTest();

test("the menu bar opens the dialog with its six sections in order, asking for the filter status each time", async () => {
  const host = await open();
  const asked = host.callsOf("get_content_blocker_status").length;
  await openSettings();
  expect([...dialog()!.querySelectorAll(".settings-section-head b")].map((node) => node.textContent)).toEqual([
    "ПРОСМОТР ПУБЛИКАЦИЙ",
    "ЛЕНТА",
    "РЕЖИМ «САЙТ»",
    "ИНТЕРФЕЙС",
    "ДАННЫЕ И ХРАНИЛИЩЕ",
    "УПРАВЛЕНИЕ",
  ]);
  await waitFor("the status request", () => host.callsOf("get_content_blocker_status").length === asked + 1);
  await waitFor(
    "the blocked count",
    () => $(".content-filter-status")?.textContent?.includes("Заблокировано на текущей странице: 4") === true,
  );
  expect($(".content-filter-status")?.textContent).toContain("Встроенный резервный список · 23 правила");
  expect($(".settings-dialog .dialog-title")?.textContent).toContain("НАСТРОЙКИ");
  await click(buttonIn(dialog()!, "ГОТОВО"));
  expect(dialog()).toBeNull();
  await openSettings();
  await waitFor("a second status request", () => host.callsOf("get_content_blocker_status").length === asked + 2);
});

test.each([
  ["rememberSourceViewModes"],
  ["refreshFeedsOnStartup"],
  ["periodicRefreshEnabled"],
  ["groupSimilar"],
  ["adBlockEnabled"],
  ["darkenWebsites"],
  ["hotkeysEnabled"],
])("the %s switch writes its flag at once, off and on again, with its tick drawn", async (setting) => {
  const host = await open();
  await openSettings();
  const box = () => $(`.settings-switch[data-setting="${setting}"] .settings-switch-box`)?.textContent;
  expect(box()).toBe("✓");
  await click(switchOf(setting));
  expect(box()).toBe("");
  await storedUi(host, (ui) => ui[setting] === false);
  await click(switchOf(setting));
  expect(box()).toBe("✓");
  await storedUi(host, (ui) => ui[setting] === true);
});

test("the interval is stored as a number and is disabled, keeping its value, while the scheduled refresh is off", async () => {
  const host = await open();
  await openSettings();
  const interval = () => $<HTMLSelectElement>(".settings-interval")!;
  expect([...interval().options].map((option) => option.textContent)).toEqual([
    "15 мин",
    "30 мин · рекомендуется",
    "60 мин",
    "120 мин",
  ]);
  await change(interval(), "60");
  await storedUi(host, (ui) => ui.refreshIntervalMinutes === 60);
  await click(switchOf("periodicRefreshEnabled"));
  expect(interval().disabled).toBe(true);
  expect(interval().value).toBe("60");
  await click(switchOf("periodicRefreshEnabled"));
  expect(interval().disabled).toBe(false);
  expect(interval().value).toBe("60");
});

test("the system font shows its name field, writes each keystroke, and the name is kept when an embedded font is chosen", async () => {
  const host = await open();
  await openSettings();
  const font = () => $<HTMLSelectElement>(".settings-font")!;
  expect([...font().options].map((option) => option.textContent)).toEqual([
    "PT Mono",
    "JetBrains Mono",
    "IBM Plex Mono",
    "Системный шрифт",
  ]);
  expect($(".settings-font-name")).toBeNull();
  await change(font(), "system");
  expect($(".settings-interface")?.textContent).toContain("Используется шрифт, установленный в системе.");
  const name = $<HTMLInputElement>(".settings-font-name")!;
  expect(name.value).toBe("Consolas");
  await type(name, "DejaVu Sans Mono");
  await storedUi(host, (ui) => ui.fontChoice === "system" && ui.systemFontFamily === "DejaVu Sans Mono");
  expect(document.documentElement.style.getPropertyValue("--kavri-system-font")).toContain("DejaVu Sans Mono");
  await change(font(), "jetbrains-mono");
  expect($(".settings-font-name")).toBeNull();
  expect($(".settings-interface")?.textContent).toContain("Чёткий и компактный для длинных заголовков");
  await storedUi(host, (ui) => ui.fontChoice === "jetbrains-mono" && ui.systemFontFamily === "DejaVu Sans Mono");
});

test("the dark-appearance description follows the application's theme while the switch stays on", async () => {
  await open();
  await openSettings();
  const description = () => $('.settings-switch[data-setting="darkenWebsites"] small')?.textContent;
  const light = document.documentElement.getAttribute("data-theme") !== "dark";
  const first = description();
  await click($(".theme-switch")!);
  await waitFor("the other theme", () => description() !== first);
  expect([first, description()]).toEqual(
    light
      ? [
          "Выбор применяется к новым источникам и включится вместе с тёмной темой приложения",
          "Включено для источников без персонального выбора; его можно изменить в панели режима «Сайт»",
        ]
      : [
          "Включено для источников без персонального выбора; его можно изменить в панели режима «Сайт»",
          "Выбор применяется к новым источникам и включится вместе с тёмной темой приложения",
        ],
  );
});

test.each([
  ["Escape", () => key({ key: "Escape" })],
  ["the caption's ×", () => click(buttonIn(dialog()!, "Закрыть"))],
  ["ГОТОВО", () => click(buttonIn(dialog()!, "ГОТОВО"))],
])("closing with %s keeps the change already made", async (_, close) => {
  const host = await open();
  await openSettings();
  await click(switchOf("adBlockEnabled"));
  await close();
  expect(dialog()).toBeNull();
  await storedUi(host, (ui) => ui.adBlockEnabled === false);
});

test("with the shortcuts switched off, F5 and Ctrl+N do nothing while Escape still closes", async () => {
  const host = await open();
  await openSettings();
  await click(switchOf("hotkeysEnabled"));
  expect($('.settings-switch[data-setting="hotkeysEnabled"] small')?.textContent).toBe(
    "Отключено; Esc и Alt+F4 остаются активны",
  );
  await key({ key: "Escape" });
  expect(dialog()).toBeNull();
  const fetches = host.callsOf("fetch_feed").length;
  await key({ key: "F5" });
  await key({ key: "n", code: "KeyN", ctrlKey: true });
  await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
  expect(host.callsOf("fetch_feed").length).toBe(fetches);
  expect($(".add-source-dialog")).toBeNull();
  // On again, the same key opens the add-source dialog.
  await openSettings();
  await click(switchOf("hotkeysEnabled"));
  await key({ key: "Escape" });
  await key({ key: "n", code: "KeyN", ctrlKey: true });
  await waitFor(
    "the add-source dialog",
    () => shown.runtime.store.get().ui.hotkeysEnabled && $(".add-source-dialog, .dialog form") !== null,
  );
});

test("the grouping switch and the list header's button are one setting", async () => {
  await open();
  const header = () => $(".story-grouping-control")!;
  expect(header().getAttribute("aria-pressed")).toBe("true");
  await openSettings();
  await click(switchOf("groupSimilar"));
  expect(header().getAttribute("aria-pressed")).toBe("false");
  await key({ key: "Escape" });
  await click(header());
  await openSettings();
  expect(switchOf("groupSimilar").checked).toBe(true);
});

test("the database section shows the custom folder and its size, and the status bar says so", async () => {
  await open();
  await openSettings();
  await waitFor("the location", () => $(".storage-path")?.textContent === "/srv/kavri");
  expect($(".storage-card")?.textContent).toContain("ПОЛЬЗОВАТЕЛЬСКАЯ ПАПКА");
  expect($(".storage-size")?.textContent).toBe("1,5 МБ");
  expect(buttonIn(dialog()!, "ПО УМОЛЧАНИЮ").disabled).toBe(false);
  expect($(".status-database")?.textContent).toBe("БАЗА: ВЫБРАННАЯ ПАПКА");
});

test("while the location is unknown the card says it checks, and open and default are disabled", async () => {
  await open(new FakeHost(), () => new Promise(() => undefined));
  await openSettings();
  expect($(".storage-card")?.textContent).toContain("ПОЛЬЗОВАТЕЛЬСКАЯ ПАПКАПРОВЕРКА…");
  expect($(".storage-path")?.textContent).toBe("Определяю расположение локальной базы…");
  expect(buttonIn(dialog()!, "ОТКРЫТЬ ПАПКУ").disabled).toBe(true);
  expect(buttonIn(dialog()!, "ПО УМОЛЧАНИЮ").disabled).toBe(true);
  expect(buttonIn(dialog()!, "ИЗМЕНИТЬ ПАПКУ").disabled).toBe(false);
  expect($(".status-database")?.textContent).toBe("БАЗА: XDG_DATA_HOME/ru.kavri.app");
});

test("a move's notice shows once after the reload, and the key is gone for the next one", async () => {
  sessionStorage.setItem(STORAGE_MOVED_KEY, "Локальная база перенесена и проверена. Предыдущий файл сохранён для отката.");
  // Other notices of the start (the stories' worker cannot run here) may follow it at once.
  const notices: string[] = [];
  const watcher = new MutationObserver(() => {
    const text = document.querySelector(".toast")?.textContent ?? "";
    if (text !== "" && notices.at(-1) !== text) notices.push(text);
  });
  watcher.observe(document.body, { subtree: true, childList: true, characterData: true });
  await open();
  await waitFor("the notice", () => notices.some((notice) => notice.includes("Локальная база перенесена и проверена.")));
  watcher.disconnect();
  expect(sessionStorage.getItem(STORAGE_MOVED_KEY)).toBeNull();
  expect(notices.filter((notice) => notice.includes("Локальная база перенесена")).length).toBe(1);
});

test("the filter update shows the downloaded lists and a notice; a failure shows its line", async () => {
  const host = await open();
  host.on("update_content_blocker_filters", () => ({
    source: "downloaded",
    ruleCount: 123456,
    byteCount: 1000,
    updatedAt: "2026-03-04T05:06:07.000Z",
    filterNames: ["a", "b", "c"],
    blockedRequests: 0,
    updateRecommended: false,
  }));
  await openSettings();
  const block = () => $(".content-filter-status")!;
  await click(buttonIn(block(), "ОБНОВИТЬ ФИЛЬТРЫ"));
  await waitFor("the downloaded lists", () => block().textContent?.includes("3 списка · 123\u00a0456 правил") === true);
  expect(block().textContent).toContain("Обновлено: ");
  expect(host.callsOf("update_content_blocker_filters").at(-1)?.args).toEqual({ force: true });
  host.failNext("update_content_blocker_filters", "Слишком мало правил в списке.");
  await click(buttonIn(block(), "ОБНОВИТЬ ФИЛЬТРЫ"));
  await waitFor("the error line", () => $(".content-filter-error")?.textContent === "! Слишком мало правил в списке.");
  expect(block().textContent).toContain("3 списка");
});

test("a move through the dialog backs up into the backup folder, moves, and leaves the notice for the reloaded page", async () => {
  const host = new FakeHost();
  host.on("choose_database_directory", () => "/srv/new");
  host.on("write_automatic_backup", () => null);
  host.on("relocate_database", (args) => ({
    location: { ...CUSTOM, directory: String(args.directory), path: `${String(args.directory)}/kavri-v3.db` },
    previousDatabasePath: "/home/u/.local/share/ru.kavri.app/kavri-v3.db",
    displacedDatabasePath: null,
  }));
  await open(host, () => ({ ...CUSTOM, directory: CUSTOM.defaultDirectory, isDefault: true }));
  // A backup folder chosen in the data dialog.
  act(() => shown.runtime.store.update((state) => ({ ...state, backup: { ...state.backup, directory: "/home/u/backups" } })));
  await openSettings();
  await waitFor("the default folder", () => $(".storage-card")?.textContent?.includes("СТАНДАРТНАЯ ПАПКА") === true);
  await click(buttonIn(dialog()!, "ИЗМЕНИТЬ ПАПКУ"));
  await waitFor("the question", () => $(".confirmation-dialog") !== null);
  expect($(".confirmation-dialog")?.textContent).toContain("/srv/new");
  await click(buttonIn($(".confirmation-dialog")!, "ПЕРЕНЕСТИ"));
  await waitFor("the notice left for the next page", () => sessionStorage.getItem(STORAGE_MOVED_KEY) !== null);
  const order = host.calls
    .map((call) => call.command)
    .filter((command) => ["write_automatic_backup", "relocate_database"].includes(command));
  // No article browser was open, so closing it sends nothing before the backup and the move.
  expect(order).toEqual(["write_automatic_backup", "relocate_database"]);
  const backup = host.callsOf("write_automatic_backup")[0]!.args!;
  expect(backup.directory).toBe("/home/u/backups");
  expect(String(backup.fileName)).toMatch(/^kavri-before-storage-.*\.kavribackup$/);
  expect(JSON.parse(String(backup.content)).data.feeds.map((feed: { id: string }) => feed.id)).toEqual(["a"]);
  expect(shown.runtime.persistence.persistenceEnabled).toBe(false);
  expect($(".storage-path")?.textContent).toBe("/srv/new");
});

test("a failed move shows its error under the database card, scrolled into view as it appears", async () => {
  const scrolled = recordScrollsIntoView();
  const host = new FakeHost();
  host.on("choose_database_directory", () => "/srv/missing");
  host.failNext("relocate_database", "Выберите существующую локальную папку.");
  await open(host, () => ({ ...CUSTOM, directory: CUSTOM.defaultDirectory, isDefault: true }));
  await openSettings();
  await waitFor("the default folder", () => $(".storage-card")?.textContent?.includes("СТАНДАРТНАЯ ПАПКА") === true);
  const before = scrolled.length;
  await click(buttonIn(dialog()!, "ИЗМЕНИТЬ ПАПКУ"));
  await waitFor("the question", () => $(".confirmation-dialog") !== null);
  await click(buttonIn($(".confirmation-dialog")!, "ПЕРЕНЕСТИ"));
  await waitFor("the error", () => $(".storage-error") !== null);
  expect($(".storage-error")!.textContent).toBe("! Выберите существующую локальную папку.");
  expect(scrolled.slice(before)).toEqual([$(".storage-error")]);
  expect(shown.runtime.persistence.persistenceEnabled).toBe(true);
});
