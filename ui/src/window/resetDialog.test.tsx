import { act } from "react";
import { buttonIn, click, eachWindowTest, mountWindow, type, waitFor } from "./pageTestKit";
import type { MountedWindow } from "./pageTestKit";
import { FakeHost } from "../host/fakeHost";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import { reloadPage } from "../storage/persistenceHold";

vi.mock("../storage/persistenceHold", async (original) => ({
  ...(await original<typeof import("../storage/persistenceHold")>()),
  reloadPage: vi.fn(),
}));

let shown: MountedWindow;

async function showDataDialog(host: FakeHost): Promise<HTMLDivElement> {
  await host.invoke("save_persisted_state", {
    state: makeSnapshot({
      feeds: [makeFeed("a"), makeFeed("b")],
      articles: [makeArticle("a1", "a", { readLaterAt: "2024-01-02T00:00:00.000Z" }), makeArticle("b1", "b")],
    }),
  });
  shown = windows.keep(await mountWindow(host));
  const page = shown.element;
  await click(buttonIn(page, "Файл"));
  await click(buttonIn(page, "Данные и хранение…"));
  return page;
}

const resetDialog = (page: HTMLElement) => page.querySelector<HTMLElement>(".reset-dialog");
const field = (page: HTMLElement) => resetDialog(page)!.querySelector<HTMLInputElement>("input")!;
const confirmButton = (page: HTMLElement) => buttonIn(resetDialog(page)!, "УДАЛИТЬ ВСЁ И ПЕРЕЗАПУСТИТЬ");
const pressEscape = (element: Element) =>
  act(async () => void element.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));

beforeEach(() => {
  vi.mocked(reloadPage).mockClear();
});

const windows = eachWindowTest();

test("the data dialog's reset section opens the confirmation, which lists the files and wants the name typed exactly", async () => {
  const host = new FakeHost();
  const page = await showDataDialog(host);
  const section = page.querySelector(".data-dialog .reset-section")!;
  expect(section.textContent).toContain("СБРОС ДАННЫХ");
  expect(section.textContent).toContain("Файлы резервных копий и OPML останутся на диске.");

  const release = host.hold("get_reset_scope");
  buttonIn(section, "УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ").focus();
  await click(buttonIn(section, "УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ"));
  expect(resetDialog(page)!.getAttribute("role")).toBe("alertdialog");
  expect(resetDialog(page)!.textContent).toContain("Проверяем известные файлы базы…");
  expect(document.activeElement).toBe(field(page));
  expect(field(page).placeholder).toBe("_kavri");
  expect(field(page).getAttribute("spellcheck")).toBe("false");
  expect(field(page).getAttribute("autocomplete")).toBe("off");
  expect([...resetDialog(page)!.querySelectorAll(".reset-summary dt")].map((node) => node.textContent)).toEqual([
    "2",
    "2",
    "0",
    "1",
  ]);
  await type(field(page), "_kavri");
  expect(confirmButton(page).disabled).toBe(true);
  release();
  await waitFor("the list", () => resetDialog(page)!.querySelector(".reset-scope") !== null);
  const listed = [...resetDialog(page)!.querySelectorAll(".reset-scope code")].map((node) => node.textContent);
  expect(listed).toEqual(host.databaseFiles);
  expect(resetDialog(page)!.querySelector(".reset-scope summary")!.textContent).toBe(
    "Известные файлы базы, которые будут удалены",
  );
  expect(confirmButton(page).disabled).toBe(false);

  for (const typed of ["_KAVRI", "_kavri ", "kavri"]) {
    await type(field(page), typed);
    expect(confirmButton(page).disabled).toBe(true);
  }

  // Escape closes the confirmation alone, and opening again starts from an empty field.
  await pressEscape(resetDialog(page)!);
  expect(resetDialog(page)).toBeNull();
  expect(page.querySelector(".data-dialog")).not.toBeNull();
  expect(document.activeElement).toBe(buttonIn(section, "УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ"));
  await click(buttonIn(section, "УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ"));
  await waitFor("the list", () => resetDialog(page)!.querySelector(".reset-scope") !== null);
  expect(field(page).value).toBe("");

  await type(field(page), "_kavri");
  await click(confirmButton(page));
  await waitFor("the reload", () => vi.mocked(reloadPage).mock.calls.length === 1);
  expect(resetDialog(page)).toBeNull();
  expect(host.feeds.size).toBe(0);
  expect(host.callsOf("clear_window_state")).toHaveLength(1);
  expect(shown.runtime.persistence.persistenceEnabled).toBe(false);
});

test("a list that cannot be read keeps the button closed and says why, in the confirmation and the data dialog", async () => {
  const host = new FakeHost();
  host.failNext("get_reset_scope", "Инвентарь копий базы имеет неизвестный формат.");
  const page = await showDataDialog(host);
  await click(buttonIn(page.querySelector(".reset-section")!, "УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ"));
  await waitFor("the failure", () => resetDialog(page)!.querySelector(".reset-error") !== null);
  expect(resetDialog(page)!.querySelector(".reset-error")!.textContent).toContain(
    "Инвентарь копий базы имеет неизвестный формат.",
  );
  expect(page.querySelector(".data-dialog .error-box")!.textContent).toContain("Инвентарь копий базы имеет неизвестный формат.");
  expect(resetDialog(page)!.querySelector(".reset-scope")).toBeNull();
  await type(field(page), "_kavri");
  expect(confirmButton(page).disabled).toBe(true);
});

test("in English the confirmation reads in English, but for the two texts that have no translation", async () => {
  const host = new FakeHost();
  const page = await showDataDialog(host);
  await act(async () => shown.runtime.store.update((state) => ({ ...state, ui: { ...state.ui, locale: "en" } })));
  const release = host.hold("get_reset_scope");
  await click(buttonIn(page.querySelector(".reset-section")!, "DELETE ALL LOCAL DATA"));
  const dialog = resetDialog(page)!;
  expect(dialog.textContent).toContain("DELETE ALL LOCAL DATA?");
  expect(dialog.textContent).toContain("All _kavri data on this computer will be deleted. This action cannot be undone.");
  expect(dialog.textContent).toContain("Type _kavri to confirm");
  expect([...dialog.querySelectorAll(".reset-summary dd")].map((node) => node.textContent)).toEqual([
    "sources",
    "articles",
    "favorites",
    "in Read Later",
  ]);
  expect(dialog.textContent).toContain("Проверяем известные файлы базы…");
  release();
  await waitFor("the list", () => resetDialog(page)!.querySelector(".reset-scope summary") !== null);
  expect(dialog.querySelector(".reset-scope summary")!.textContent).toBe("Известные файлы базы, которые будут удалены");
  expect(buttonIn(dialog, "CANCEL")).toBeDefined();
  await click(buttonIn(dialog, "CANCEL"));
  expect(resetDialog(page)).toBeNull();
});

test("a failed reset reloads the page, which opens the data dialog on the failure, once", async () => {
  const host = new FakeHost();
  const page = await showDataDialog(host);
  host.failNext("clear_embedded_browser_site_data", "Профиль встроенного браузера занят.");
  await click(buttonIn(page.querySelector(".reset-section")!, "УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ"));
  await waitFor("the list", () => resetDialog(page)!.querySelector(".reset-scope") !== null);
  await type(field(page), "_kavri");
  await click(confirmButton(page));
  await waitFor("the reload", () => vi.mocked(reloadPage).mock.calls.length === 1);
  shown.unmount();

  // The page that the reload brings up, over what the store now holds.
  shown = windows.keep(await mountWindow(host));
  const reloaded = shown.element;
  await waitFor("the data dialog", () => reloaded.querySelector(".data-dialog .error-box") !== null);
  expect(reloaded.querySelector(".data-dialog .error-box")!.textContent).toContain(
    "Локальная база удалена, но не всё остальное:\nДанные встроенного браузера (cookie, входы на сайты, кэш) удалить не удалось. " +
      "Профиль встроенного браузера занят.",
  );
  shown.unmount();
  shown = windows.keep(await mountWindow(host));
  await waitFor("the booted page", () => shown.element.querySelector(".app-window, .starter-catalog, [role='dialog']") !== null);
  expect(shown.element.querySelector(".data-dialog")).toBeNull();
});
