// @vitest-environment jsdom
import { Toasts } from "./toasts";
import { Confirmations } from "./confirmation";
import { trapDialogFocus } from "./dialogFocus";

describe("toasts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("a plain toast goes 2800 ms after its text last changed; the same text keeps its time", () => {
    const toasts = new Toasts();
    toasts.showToast("one");
    vi.advanceTimersByTime(2000);
    toasts.showToast("one");
    vi.advanceTimersByTime(800);
    expect(toasts.get().plain).toBeNull();
    toasts.showToast("two");
    vi.advanceTimersByTime(2000);
    toasts.showToast("three");
    vi.advanceTimersByTime(2000);
    expect(toasts.get().plain).toBe("three");
    toasts.showToast("");
    expect(toasts.get().plain).toBeNull();
  });

  test("two undo toasts in a row: only the second stays and only its undo runs", () => {
    const toasts = new Toasts();
    const undone: string[] = [];
    toasts.showToast("plain");
    toasts.showUndoToast("first", "ОТМЕНИТЬ", () => undone.push("first"));
    const first = toasts.get().undo!;
    expect(toasts.get().plain).toBeNull();
    vi.advanceTimersByTime(5000);
    toasts.showUndoToast("second", "ОТМЕНИТЬ", () => undone.push("second"));
    const second = toasts.get().undo!;
    toasts.runUndo(first);
    expect(undone).toEqual([]);
    vi.advanceTimersByTime(8999);
    expect(toasts.get().undo).toBe(second);
    toasts.runUndo(second);
    toasts.runUndo(second);
    expect(undone).toEqual(["second"]);
    expect(toasts.get().undo).toBeNull();
  });

  test("a sticky toast outlives every time limit and the other toasts, and goes when dismissed", () => {
    const toasts = new Toasts();
    toasts.showStickyToast("База не открылась", "Закрыть");
    toasts.showToast("plain");
    toasts.showUndoToast("undo", "ОТМЕНИТЬ", () => undefined);
    vi.advanceTimersByTime(60_000);
    expect(toasts.get()).toEqual({ plain: null, undo: null, sticky: { message: "База не открылась", dismissLabel: "Закрыть" } });
    toasts.dismissSticky();
    expect(toasts.get().sticky).toBeNull();
  });

  test("an undo toast leaves after 9000 ms", () => {
    const toasts = new Toasts();
    toasts.showUndoToast("m", "UNDO", () => undefined);
    vi.advanceTimersByTime(9000);
    expect(toasts.get().undo).toBeNull();
  });

  test("held toasts keep no time: shown, replaced or half run out while held, each gets its whole time once let go", () => {
    const toasts = new Toasts();
    toasts.showToast("half run");
    vi.advanceTimersByTime(2000);
    toasts.setHeld(true);
    vi.advanceTimersByTime(60_000);
    expect(toasts.get().plain).toBe("half run");
    toasts.showToast("while held");
    vi.advanceTimersByTime(60_000);
    toasts.setHeld(false);
    vi.advanceTimersByTime(2799);
    expect(toasts.get().plain).toBe("while held");
    vi.advanceTimersByTime(1);
    expect(toasts.get().plain).toBeNull();

    toasts.setHeld(true);
    toasts.showUndoToast("undo", "ОТМЕНИТЬ", () => undefined);
    vi.advanceTimersByTime(60_000);
    toasts.setHeld(false);
    toasts.setHeld(false);
    vi.advanceTimersByTime(8999);
    expect(toasts.get().undo?.message).toBe("undo");
    vi.advanceTimersByTime(1);
    expect(toasts.get().undo).toBeNull();
  });
});

test("a new confirmation answers the pending one false", async () => {
  const confirmations = new Confirmations();
  const first = confirmations.askConfirmation({ title: "a", message: "m", confirmLabel: "OK", danger: false });
  const second = confirmations.askConfirmation({ title: "b", message: "m", confirmLabel: "OK", danger: true });
  await expect(first).resolves.toBe(false);
  expect(confirmations.current()?.title).toBe("b");
  confirmations.answer(true);
  await expect(second).resolves.toBe(true);
  expect(confirmations.current()).toBeNull();
});

describe("dialog focus", () => {
  function dialog(html: string) {
    document.body.innerHTML = `<button id="opener">open</button><div class="modal-backdrop"><div role="dialog">${html}</div></div>`;
    const opener = document.getElementById("opener")!;
    opener.focus();
    return opener;
  }
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const tab = (shiftKey = false, key = "Tab") => {
    const event = new KeyboardEvent("keydown", { key, code: "Tab", shiftKey, bubbles: true, cancelable: true });
    (document.activeElement ?? document.body).dispatchEvent(event);
    return event.defaultPrevented;
  };

  test("moves in, wraps both ways, and gives the focus back", async () => {
    const opener = dialog(
      '<button id="a">a</button><button id="hidden" hidden>h</button><input id="b"><button id="c" disabled>c</button>',
    );
    const handle = trapDialogFocus(document);
    await frame();
    expect(document.activeElement?.id).toBe("a");
    expect(tab(true)).toBe(true);
    expect(document.activeElement?.id).toBe("b");
    expect(tab()).toBe(true);
    expect(document.activeElement?.id).toBe("a");
    expect(tab()).toBe(false);
    handle.release();
    expect(document.activeElement).toBe(opener);
  });

  test("Shift+Tab that WebKit leaves unidentified on the Tab key wraps as well", async () => {
    dialog('<button id="a">a</button><button id="b">b</button>');
    const handle = trapDialogFocus(document);
    await frame();
    expect(tab(true, "Unidentified")).toBe(true);
    expect(document.activeElement?.id).toBe("b");
    handle.release();
  });

  test("the marked element gets the first focus; a dialog without any takes it itself", async () => {
    dialog('<button>a</button><button id="x" data-dialog-initial-focus>x</button>');
    let handle = trapDialogFocus(document);
    await frame();
    expect(document.activeElement?.id).toBe("x");
    handle.release();
    dialog("<p>text only</p>");
    handle = trapDialogFocus(document);
    await frame();
    const box = document.querySelector<HTMLElement>("[role='dialog']")!;
    expect(document.activeElement).toBe(box);
    expect(box.getAttribute("tabindex")).toBe("-1");
    tab();
    expect(document.activeElement).toBe(box);
    handle.release();
    expect(box.hasAttribute("tabindex")).toBe(false);
  });
});
