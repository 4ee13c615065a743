// Escape in the whole window over the stand-in host: the edit menu over a dialog's field closes
// before the dialog, and the data dialog and the reset question close wherever the focus is.
import { act } from "react";
import { buttonIn, click, eachWindowTest, mountWindow, waitFor } from "./pageTestKit";
import type { MountedWindow } from "./pageTestKit";
import { FakeHost } from "../host/fakeHost";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";

let shown: MountedWindow;

async function showWindow(): Promise<HTMLDivElement> {
  const host = new FakeHost();
  await host.invoke("save_persisted_state", {
    state: makeSnapshot({ feeds: [makeFeed("a")], articles: [makeArticle("a1", "a")] }),
  });
  shown = windows.keep(await mountWindow(host));
  return shown.element;
}

const pressEscape = (target: Element) =>
  act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));
const rightClick = (target: Element) =>
  act(
    async () =>
      void target.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 40, clientY: 40 })),
  );

async function openDataDialog(page: HTMLElement) {
  await click(buttonIn(page, "Файл"));
  await click(buttonIn(page, "Данные и хранение…"));
  await waitFor("the data dialog", () => page.querySelector(".data-dialog") !== null);
}

async function openResetQuestion(page: HTMLElement) {
  await openDataDialog(page);
  await click(buttonIn(page.querySelector(".data-dialog .reset-section")!, "УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ"));
  await waitFor("the reset question", () => page.querySelector(".reset-dialog input") !== null);
}

const windows = eachWindowTest();

test.each([
  [
    "the add-source dialog",
    async (page: HTMLElement) => {
      await click(buttonIn(page, "ДОБАВИТЬ ИСТОЧНИК"));
      await waitFor("the add-source dialog", () => page.querySelector("#add-source-address") !== null);
    },
    "#add-source-address",
    ".add-source-dialog",
  ],
  ["the reset question", openResetQuestion, ".reset-dialog input", ".reset-dialog"],
] as const)(
  "with the edit menu open on a field of %s, Escape closes the menu, then the dialog",
  async (_, open, field, dialog) => {
    const page = await showWindow();
    await open(page);
    const input = page.querySelector<HTMLInputElement>(field)!;
    input.focus();
    await rightClick(input);
    expect(document.querySelector(".edit-menu")).not.toBeNull();
    await pressEscape(input);
    expect(document.querySelector(".edit-menu")).toBeNull();
    expect(page.querySelector(dialog)).not.toBeNull();
    await pressEscape(input);
    expect(page.querySelector(dialog)).toBeNull();
  },
);

test("the data dialog closes on Escape after the focus left it", async () => {
  const page = await showWindow();
  await openDataDialog(page);
  (document.activeElement as HTMLElement | null)?.blur();
  await pressEscape(document.body);
  expect(page.querySelector(".data-dialog")).toBeNull();
});

test("the reset question closes on Escape after the focus left it, and the data dialog stays", async () => {
  const page = await showWindow();
  await openResetQuestion(page);
  (document.activeElement as HTMLElement | null)?.blur();
  await pressEscape(document.body);
  expect(page.querySelector(".reset-dialog")).toBeNull();
  expect(page.querySelector(".data-dialog")).not.toBeNull();
});
