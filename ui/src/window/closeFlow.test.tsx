// The close flow as the window runs it, against the stand-in host: every way of closing, a host
// that hangs or refuses, and the last change reaching the store first.
import { act } from "react";
import { eachWindowTest, mountWindow, waitFor } from "./pageTestKit";
import type { MountedWindow } from "./pageTestKit";
import type { AppRuntime } from "./appRuntime";
import { FakeHost } from "../host/fakeHost";

let mount: HTMLDivElement;
let shown: MountedWindow;

async function show(host: FakeHost): Promise<AppRuntime> {
  shown = windows.keep(await mountWindow(host));
  mount = shown.element;
  return shown.runtime;
}

const overlay = () => mount.querySelector(".closing-overlay");
const closeButton = () => mount.querySelector<HTMLButtonElement>(".caption-close")!;
const click = (element: Element) => act(async () => void element.dispatchEvent(new MouseEvent("click", { bubbles: true })));
const altF4 = () =>
  act(
    async () =>
      void window.dispatchEvent(new KeyboardEvent("keydown", { key: "F4", altKey: true, bubbles: true, cancelable: true })),
  );

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

const windows = eachWindowTest();

test("the window manager's close request runs the flow: the last change is written, then the exit", async () => {
  const host = new FakeHost();
  const runtime = await show(host);
  await act(async () => runtime.store.update((state) => ({ ...state, ui: { ...state.ui, textScale: 1.3 } })));
  let letThrough = true;
  await act(async () => void (letThrough = host.requestClose()));
  expect(letThrough).toBe(false);
  await waitFor("the exit", () => host.callsOf("exit_application").length > 0);
  expect(host.ui.textScale).toBe(1.3);
  const commands = host.calls.map((call) => call.command);
  expect(commands.lastIndexOf("apply_persisted_changes")).toBeLessThan(commands.indexOf("exit_application"));
  expect(overlay()?.textContent).toContain("ЗАВЕРШЕНИЕ РАБОТЫ");
});

test("with the shortcuts off Alt+F4 still closes; Alt+F4 and then the button run one flow", async () => {
  const host = new FakeHost();
  const runtime = await show(host);
  await act(async () => runtime.store.update((state) => ({ ...state, ui: { ...state.ui, hotkeysEnabled: false } })));
  await altF4();
  await click(closeButton());
  await waitFor("the exit", () => host.callsOf("exit_application").length > 0);
  expect(host.callsOf("arm_shutdown_watchdog")).toEqual([{ command: "arm_shutdown_watchdog", args: { delayMs: 4000 } }]);
});

test("a store that never answers holds the close 1.6 s, then the exit is asked for", async () => {
  const host = new FakeHost();
  const runtime = await show(host);
  host.hold("apply_persisted_changes");
  await act(async () => runtime.store.update((state) => ({ ...state, ui: { ...state.ui, textScale: 1.2 } })));
  const started = Date.now();
  await click(closeButton());
  await waitFor("the exit", () => host.callsOf("exit_application").length > 0);
  expect(Date.now() - started).toBeGreaterThanOrEqual(1500);
});

test("a store refusing writes: a lasting notice names the file, the close asks, keeping the window keeps the changes", async () => {
  const host = new FakeHost();
  host.on("get_database_location", () => ({ path: "/mnt/full/kavri-v3.db" }));
  const runtime = await show(host);
  for (let i = 0; i < 3; i += 1) host.failNext("apply_persisted_changes", "database or disk is full");
  await act(async () => runtime.store.update((state) => ({ ...state, ui: { ...state.ui, textScale: 1.3 } })));
  const notice = () => mount.querySelector(".sticky-toast")?.textContent ?? "";
  await waitFor("the notice", () => notice().includes("/mnt/full/kavri-v3.db"));
  expect(notice()).toContain("Изменения не сохранены");
  expect(notice()).toContain("database or disk is full");

  await click(closeButton());
  const question = () => mount.querySelector("[role='alertdialog']");
  await waitFor("the question", () => question()?.textContent?.includes("ИЗМЕНЕНИЯ НЕ СОХРАНЕНЫ") === true);
  expect(question()!.textContent).toContain("database or disk is full");
  expect(overlay()).toBeNull();
  await click([...question()!.querySelectorAll("button")].find((b) => b.textContent === "ОТМЕНА")!);
  expect(host.callsOf("exit_application")).toHaveLength(0);
  expect(host.callsOf("arm_shutdown_watchdog")).toHaveLength(0);
  expect(notice()).toContain("/mnt/full/kavri-v3.db");

  // The second close fails again; closing without the changes is the user's choice.
  await click(closeButton());
  await waitFor("the question again", () => question() !== null);
  await click([...question()!.querySelectorAll("button")].find((b) => b.textContent === "ЗАКРЫТЬ БЕЗ СОХРАНЕНИЯ")!);
  await waitFor("the exit", () => host.callsOf("exit_application").length > 0);
  expect(host.callsOf("arm_shutdown_watchdog")).toHaveLength(1);
});

test("once a write goes through again the notice goes and the close asks nothing", async () => {
  const host = new FakeHost();
  const runtime = await show(host);
  host.failNext("apply_persisted_changes", "attempt to write a readonly database");
  await act(async () => runtime.store.update((state) => ({ ...state, ui: { ...state.ui, textScale: 1.2 } })));
  await waitFor("the notice", () => mount.querySelector(".sticky-toast") !== null);
  await act(async () => runtime.store.update((state) => ({ ...state, ui: { ...state.ui, textScale: 1.3 } })));
  await waitFor("the notice gone", () => mount.querySelector(".sticky-toast") === null);
  expect(host.ui.textScale).toBe(1.3);
  await click(closeButton());
  await waitFor("the exit", () => host.callsOf("exit_application").length > 0);
  expect(mount.querySelector("[role='alertdialog']")).toBeNull();
});

test("an exit that hangs is followed by the forced close, during which the window's close goes through", async () => {
  const host = new FakeHost();
  const runtime = await show(host);
  host.hold("exit_application");
  const releaseForce = host.hold("force_close_main_window");
  await click(closeButton());
  await waitFor("the forced close", () => host.callsOf("force_close_main_window").length > 0);
  expect(runtime.closeHook.forcedCloseInProgress).toBe(true);
  expect(host.requestClose()).toBe(true);
  releaseForce();
});

test("exit and forced close both failing: the overlay goes, the notice shows, and a new close can start", async () => {
  const host = new FakeHost();
  const runtime = await show(host);
  host.failNext("exit_application", "no");
  host.failNext("force_close_main_window", "Не удалось принудительно закрыть главное окно: gone");
  await click(closeButton());
  await waitFor("the notice", () => runtime.toasts.get().plain === "Не удалось закрыть приложение. Повторите попытку.");
  expect(overlay()).toBeNull();
  expect(runtime.closeHook.forcedCloseInProgress).toBe(false);
  await click(closeButton());
  await waitFor("the second exit", () => host.callsOf("exit_application").length === 2);
});
