import { act } from "react";
import { App } from "./App";
import { createAppRuntime } from "./window/appRuntime";
import { FakeHost } from "./host/fakeHost";
import { VISUAL_BOOTSTRAP_KEY } from "./bootstrap/visualBootstrap";
import { waitFor } from "./window/pageTestKit";
import { mountRoot } from "./testing/mountTestKit";
import type { Mounted } from "./testing/mountTestKit";

let page: Mounted;

async function render(host: FakeHost | null) {
  page = mountRoot();
  await act(async () => page.root.render(<App runtime={createAppRuntime(host)} />));
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const text = (selector: string) => page.element.querySelector(selector)?.textContent ?? "";
const button = (label: string) =>
  [...page.element.querySelectorAll<HTMLButtonElement>("button")].find(
    (element) => element.textContent?.includes(label) || element.getAttribute("aria-label") === label || element.title === label,
  )!;
const click = (element: Element) => act(async () => void element.dispatchEvent(new MouseEvent("click", { bubbles: true })));

// What these tests wait for (the load, animation frames, the save delay, the close flow) takes as
// long as a loaded machine needs, so they wait for the state itself (`waitFor`), up to a bound far
// above it.

const desktopShown = () => waitFor("the desktop", () => page.element.querySelector("main.desktop") !== null);

async function renderDesktop(host: FakeHost) {
  await render(host);
  await desktopShown();
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  page.unmount();
  vi.restoreAllMocks();
  Object.defineProperty(window, "innerWidth", { value: 1024, configurable: true });
});

test("boots into the desktop, shows and focuses the window, and paints the native background", async () => {
  const host = new FakeHost({ region: "RU" });
  await renderDesktop(host);
  await waitFor("the window to take the focus", () => host.windowCalls.includes("setFocus"));
  await waitFor("the native background", () => host.windowCalls.some((call) => call.startsWith("background ")));
  expect(page.element.querySelector("main.desktop")?.getAttribute("data-runtime")).toBe("desktop");
  expect(host.windowCalls).toEqual(expect.arrayContaining(["show", "setFocus"]));
  expect(host.windowCalls.indexOf("show")).toBeLessThan(host.windowCalls.indexOf("setFocus"));
  expect(host.windowCalls.some((call) => call.startsWith("background "))).toBe(true);
  expect(text(".status-bar")).toContain("0 ист. / 0 новых");
  expect(JSON.parse(localStorage.getItem(VISUAL_BOOTSTRAP_KEY)!)).toMatchObject({ locale: "ru" });
});

test("the boot screen stays until the library has loaded, and a closed start keeps the stored look", async () => {
  const host = new FakeHost();
  const release = host.hold("load_persisted_state");
  localStorage.setItem(VISUAL_BOOTSTRAP_KEY, JSON.stringify({ theme: "dark", locale: "en", scheme: "dark-plum" }));
  await render(host);
  expect(text("main.kavri-boot")).toContain("LOADING DATA");
  expect(document.documentElement.getAttribute("data-scheme")).toBe("dark-plum");
  expect(JSON.parse(localStorage.getItem(VISUAL_BOOTSTRAP_KEY)!)).toEqual({ theme: "dark", locale: "en", scheme: "dark-plum" });
  await act(async () => release());
  await desktopShown();
  expect(page.element.querySelector("main.kavri-boot")).toBeNull();
  expect(text(".title-bar")).toContain("_kavri.exe");
});

test("a failed load shows the error in the region's language until dismissed, and the status bar does not say ready", async () => {
  const host = new FakeHost();
  host.failNext("load_persisted_state", "Не удалось открыть локальную базу: нет доступа");
  vi.stubGlobal("navigator", { language: "en-US" });
  await renderDesktop(host);
  await waitFor("the error", () => page.element.querySelector("[role='alert'].toast") !== null);
  expect(text("[role='alert'].toast")).toContain("Could not open the local database.");
  // The host's own text says what is wrong; the English sentence alone would not.
  expect(text("[role='alert'].toast")).toContain("(Не удалось открыть локальную базу: нет доступа)");
  expect(text(".status-bar")).not.toMatch(/ГОТОВО|READY/);
  expect(text(".status-state")).toContain("Could not open the local database.");
  expect(page.element.querySelector(".status-bar .online-dot")!.classList.contains("failed")).toBe(true);
  const dismiss = page.element.querySelector<HTMLButtonElement>("[role='alert'].toast button")!;
  expect(dismiss.getAttribute("aria-label")).toBe("Close");
  await click(dismiss);
  expect(page.element.querySelector("[role='alert'].toast")).toBeNull();
  vi.unstubAllGlobals();
});

test("language, theme and scheme choices: the picker closes on the language switch", async () => {
  const host = new FakeHost();
  await renderDesktop(host);
  await click(button("ТЕМЫ"));
  expect(page.element.querySelector(".theme-picker")).not.toBeNull();
  await click(button("RU"));
  expect(page.element.querySelector(".theme-picker")).toBeNull();
  expect(text(".menu-bar")).toContain("File");
  expect(document.documentElement.lang).toBe("en");
  await click(button("THEMES"));
  await click(page.element.querySelector("[data-scheme-id='light-sage']")!);
  await click(button("THEMES"));
  await click(page.element.querySelector("[data-scheme-id='dark-espresso']")!);
  const desktop = page.element.querySelector("main.desktop")!;
  expect([desktop.getAttribute("data-theme"), desktop.getAttribute("data-scheme")]).toEqual(["dark", "dark-espresso"]);
  await click(button("Switch color theme"));
  expect([desktop.getAttribute("data-theme"), desktop.getAttribute("data-scheme")]).toEqual(["light", "light-sage"]);
});

test("a splitter moved by keyboard is stored whole and persisted 220 ms later", async () => {
  const host = new FakeHost();
  await renderDesktop(host);
  const splitter = page.element.querySelector<HTMLElement>(".splitter-sources")!;
  expect(splitter.getAttribute("aria-valuenow")).toBe("235");
  const moved = Date.now();
  await act(
    async () => void splitter.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", shiftKey: true, bubbles: true })),
  );
  expect(splitter.getAttribute("aria-valuenow")).toBe("267");
  await waitFor("the new width to be saved", () => host.ui.sourcesPaneWidth === 267);
  // A timer never fires early, however loaded the machine: the save waited its delay.
  expect(Date.now() - moved).toBeGreaterThanOrEqual(200);
  expect(host.ui.articlesPaneWidth).toBe(398);
});

test("text size steps by a tenth and stops at its ends", async () => {
  await renderDesktop(new FakeHost());
  for (let index = 0; index < 5; index += 1) await click(button("Увеличить текст"));
  expect(button("Увеличить текст").disabled).toBe(true);
  expect(text(".text-size-value")).toBe("A\u00a0140%");
  expect(document.documentElement.style.getPropertyValue("--ui-heading-text-size")).toBe("28.0px");
  await click(button("Сбросить масштаб текста"));
  await click(button("Уменьшить текст"));
  expect(text(".text-size-value")).toBe("A\u00a090%");
});

test("the narrow layout shows section tabs and no splitters", async () => {
  Object.defineProperty(window, "innerWidth", { value: 700, configurable: true });
  await renderDesktop(new FakeHost());
  expect(page.element.querySelector(".section-tabs")).not.toBeNull();
  expect(page.element.querySelector("[role='separator'][aria-orientation='vertical']")).toBeNull();
  expect(page.element.querySelector<HTMLElement>(".sources-pane")!.hidden).toBe(true);
  await click(button("ИСТОЧНИКИ"));
  expect(page.element.querySelector<HTMLElement>(".sources-pane")!.hidden).toBe(false);
});

test("the close button closes through the host once the changes are saved", async () => {
  const host = new FakeHost();
  await renderDesktop(host);
  await click(button("Закрыть"));
  await waitFor("the exit", () => host.callsOf("exit_application").length > 0);
  const commands = host.calls.map((call) => call.command);
  expect(commands).toContain("arm_shutdown_watchdog");
  expect(commands.indexOf("apply_persisted_changes")).toBeLessThan(commands.indexOf("exit_application"));
  await click(button("Закрыть"));
  expect(host.callsOf("arm_shutdown_watchdog")).toHaveLength(1);
});

test("a confirmation takes the focus on its cancel button, answers false on Escape and gives the focus back", async () => {
  const { AppWindow } = await import("./window/AppWindow");
  const runtime = createAppRuntime(new FakeHost());
  page = mountRoot();
  await act(async () => page.root.render(<AppWindow runtime={runtime} />));
  await desktopShown();
  const opener = button("ТЕМЫ");
  opener.focus();
  let answer!: Promise<boolean>;
  await act(async () => {
    answer = runtime.confirmations.askConfirmation({
      title: "Удалить?",
      message: "Строка 1\nСтрока 2",
      confirmLabel: "УДАЛИТЬ",
      danger: true,
    });
  });
  await waitFor("the focus in the dialog", () => document.activeElement?.textContent === "ОТМЕНА");
  const dialog = page.element.querySelector("[role='alertdialog']")!;
  expect(dialog.classList.contains("danger")).toBe(true);
  await act(async () => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
  await expect(answer).resolves.toBe(false);
  expect(page.element.querySelector("[role='alertdialog']")).toBeNull();
  expect(document.activeElement).toBe(opener);
});

test("a primary press on an edge grip of the frameless window starts resizing from that edge", async () => {
  const host = new FakeHost();
  await renderDesktop(host);
  const press = (edge: string, button: number) =>
    act(
      async () =>
        void page.element
          .querySelector(`.window-resize-edge.edge-${edge}`)!
          .dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button })),
    );
  await press("south-east", 0);
  await press("west", 2);
  expect(host.windowCalls.filter((call) => call.startsWith("startResizing"))).toEqual(["startResizing south-east"]);
});

test("the keyboard: Escape closes the open menu, Alt+F4 starts the close flow once", async () => {
  const host = new FakeHost();
  await renderDesktop(host);
  const key = (init: KeyboardEventInit) =>
    act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));
  await click(button("Вид"));
  expect(text("[role='menu']")).toContain("Сбросить размеры панелей");
  await key({ key: "Escape" });
  expect(page.element.querySelector("[role='menu']")).toBeNull();
  await key({ key: "F4", altKey: true });
  await key({ key: "F4", altKey: true });
  await waitFor("the exit", () => host.callsOf("exit_application").length > 0);
  expect(host.callsOf("arm_shutdown_watchdog")).toHaveLength(1);
  expect(host.callsOf("exit_application")).toHaveLength(1);
});

test("a menu entry runs its action and closes the menu; the checked density follows the setting", async () => {
  await renderDesktop(new FakeHost());
  await click(button("Вид"));
  await click(button("Компактный список"));
  expect(page.element.querySelector("[role='menu']")).toBeNull();
  expect(page.element.querySelector(".workspace")!.classList.contains("density-compact")).toBe(true);
  await click(button("Вид"));
  const checked = [...page.element.querySelectorAll(".menu-entry")].filter(
    (entry) => entry.querySelector(".menu-check")?.textContent === "✓",
  );
  expect(checked.map((entry) => entry.querySelector(".menu-label")?.textContent)).toEqual(["Компактный список"]);
});
