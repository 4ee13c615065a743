import { act } from "react";
import { eachWindowTest, mountWindow, recordScrollsIntoView, waitFor } from "./pageTestKit";
import type { MountedWindow } from "./pageTestKit";
import type { AppRuntime } from "./appRuntime";
import { FakeHost } from "../host/fakeHost";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";

let mount: HTMLDivElement;
let shown: MountedWindow;

async function show(host: FakeHost): Promise<AppRuntime> {
  shown = windows.keep(await mountWindow(host));
  mount = shown.element;
  return shown.runtime;
}

const dialog = () => mount.querySelector(".data-dialog");
const buttonReading = (text: string) =>
  [...mount.querySelectorAll<HTMLButtonElement>("button")].find((button) => button.textContent?.includes(text))!;
const click = (element: Element) => act(async () => void element.dispatchEvent(new MouseEvent("click", { bubbles: true })));
const escape = () =>
  act(async () => void dialog()!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));

const windows = eachWindowTest();

test("the File menu opens the dialog; while an operation runs nothing in it can be used, not even Escape", async () => {
  const host = new FakeHost();
  await host.invoke("save_persisted_state", {
    state: makeSnapshot({ feeds: [makeFeed("a"), makeFeed("b", { subscribed: false })] }),
  });
  host.on("save_export_file", () => "/home/u/backup.kavribackup");
  await show(host);
  await click(buttonReading("Файл"));
  await click(buttonReading("Данные и хранение…"));
  expect(dialog()).not.toBeNull();
  expect([...dialog()!.querySelectorAll(".data-summary dt")].map((node) => node.textContent)).toEqual(["1", "0", "0", "0"]);

  const release = host.hold("save_export_file");
  await click(buttonReading("СОХРАНИТЬ КОПИЮ"));
  await waitFor("the busy dialog", () => buttonReading("СОХРАНЯЮ…") !== undefined);
  const controls = [...dialog()!.querySelectorAll<HTMLButtonElement | HTMLInputElement>("button, input")];
  expect(controls.every((control) => control.disabled)).toBe(true);
  await escape();
  expect(dialog()).not.toBeNull();
  release();
  await waitFor(
    "the toast",
    () => mount.querySelector(".toast")?.textContent?.includes("Полная резервная копия сохранена.") === true,
  );
  await escape();
  expect(dialog()).toBeNull();
});

test("a failure shows in the error box; in English a Russian host text reads as the data dialog's message", async () => {
  const host = new FakeHost();
  host.failNext("open_import_file", "Выбранный файл больше 128 МБ и не может быть открыт.");
  host.failNext("open_import_file", "Выбранный файл больше 128 МБ и не может быть открыт.");
  const runtime = await show(host);
  await click(buttonReading("Файл"));
  await click(buttonReading("Данные и хранение…"));
  await click(buttonReading("ВОССТАНОВИТЬ ИЗ КОПИИ"));
  await waitFor("the error", () => mount.querySelector(".data-dialog .error-box") !== null);
  expect(mount.querySelector(".error-box")!.textContent).toContain("Выбранный файл больше 128 МБ и не может быть открыт.");
  await act(async () => runtime.store.update((state) => ({ ...state, ui: { ...state.ui, locale: "en" } })));
  await click(buttonReading("RESTORE FROM BACKUP"));
  await waitFor(
    "the English error",
    () => mount.querySelector(".error-box")?.textContent?.includes("Could not complete the data operation.") === true,
  );
  expect(buttonReading("EXPORT OPML").disabled).toBe(true);
});

test("the dialog holds the cache section: it measures on opening, and its clearing asks over the dialog", async () => {
  const host = new FakeHost();
  const articles = [makeArticle("a1", "a", { readerHtml: "<p>" + "copy ".repeat(400) + "</p>" })];
  await host.invoke("save_persisted_state", { state: makeSnapshot({ feeds: [makeFeed("a")], articles }) });
  await show(host);
  const measuredBefore = host.callsOf("get_stored_reader_cache_bytes").length;
  await click(buttonReading("Файл"));
  await click(buttonReading("Данные и хранение…"));
  expect(dialog()!.querySelector(".cache-section")).not.toBeNull();
  await waitFor("the measurement", () => host.callsOf("get_stored_reader_cache_bytes").length > measuredBefore);
  await waitFor("the counted copies", () => !buttonReading("ОЧИСТИТЬ КЭШ").disabled);

  await click(buttonReading("ОЧИСТИТЬ КЭШ"));
  const question = () => mount.querySelector(".destructive-dialog");
  expect(question()).not.toBeNull();
  await act(
    async () => void question()!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })),
  );
  expect(question()).toBeNull();
  expect(dialog()).not.toBeNull();
  await escape();
  expect(dialog()).toBeNull();
});

test("the sections come in order: cache, backup, OPML, automatic backup, reset; an error that appears is scrolled into view", async () => {
  const scrolled = recordScrollsIntoView();
  const host = new FakeHost();
  host.failNext("open_import_file", "Выбранный файл больше 128 МБ и не может быть открыт.");
  await show(host);
  await click(buttonReading("Файл"));
  await click(buttonReading("Данные и хранение…"));
  const sections = [...dialog()!.querySelectorAll(".data-body > section")].map((node) => node.classList[1]);
  expect(sections).toEqual(["cache-section", "backup-section", "opml-section", "auto-backup-section", "reset-section"]);
  expect(scrolled).toEqual([]);
  await click(buttonReading("ВОССТАНОВИТЬ ИЗ КОПИИ"));
  await waitFor("the error", () => mount.querySelector(".data-dialog .error-box") !== null);
  expect(scrolled).toEqual([mount.querySelector(".data-dialog .error-box")]);
});

test("an operation that runs longer than a second names its step in a progress line, which goes when it ends", async () => {
  const host = new FakeHost();
  await host.invoke("save_persisted_state", { state: makeSnapshot({ feeds: [makeFeed("a")] }) });
  host.on("save_export_file", () => "/home/u/backup.kavribackup");
  await show(host);
  await click(buttonReading("Файл"));
  await click(buttonReading("Данные и хранение…"));
  const release = host.hold("save_export_file");
  await click(buttonReading("СОХРАНИТЬ КОПИЮ"));
  await waitFor("the busy dialog", () => buttonReading("СОХРАНЯЮ…") !== undefined);
  expect(dialog()!.querySelector(".data-progress")).toBeNull();
  await waitFor("the progress line", () => dialog()!.querySelector(".data-progress") !== null);
  expect(dialog()!.querySelector(".data-progress")!.textContent).toBe("Сохраняю файл…");
  release();
  await waitFor("the end", () => dialog()!.querySelector(".data-progress") === null);
});
