// The whole page over the stand-in host for the window's tests: mounting it, waiting for a state,
// and the clicks and typing a user would do.
import { act } from "react";
import { App } from "../App";
import { AppWindow } from "./AppWindow";
import { createAppRuntime } from "./appRuntime";
import type { AppRuntime } from "./appRuntime";
import type { FakeHost } from "../host/fakeHost";
import { mountRoot } from "../testing/mountTestKit";

export interface MountedPage {
  readonly element: HTMLDivElement;
  unmount(): void;
}

export async function mountPage(host: FakeHost, ready = "main.desktop"): Promise<MountedPage> {
  const { element, root, unmount } = mountRoot();
  await act(async () => root.render(<App runtime={createAppRuntime(host)} />));
  await waitFor(`the page (${ready})`, () => element.querySelector(ready) !== null);
  return { element, unmount };
}

export interface MountedWindow extends MountedPage {
  readonly runtime: AppRuntime;
}

/** The window over a runtime of its own, once its library has loaded. */
export async function mountWindow(host: FakeHost): Promise<MountedWindow> {
  const runtime = createAppRuntime(host);
  const { element, root, unmount } = mountRoot();
  await act(async () => root.render(<AppWindow runtime={runtime} />));
  await waitFor("the desktop", () => element.querySelector("main.desktop") !== null && runtime.persistence.libraryLoaded);
  return { element, runtime, unmount };
}

/**
 * What every file of window tests sets up alike: before each test an empty local storage and a
 * quiet console.error (the page reports there what the tests provoke), after it the page the test
 * showed last (handed to `keep`) taken away and every mock put back. Call it after the file's own
 * hooks, so that the page goes before what they take away.
 */
export function eachWindowTest(): { keep<T extends MountedPage>(page: T): T } {
  let kept: MountedPage | null = null;
  beforeEach(() => {
    localStorage.clear();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => {
    kept?.unmount();
    kept = null;
    vi.restoreAllMocks();
  });
  return {
    keep<T extends MountedPage>(page: T): T {
      kept = page;
      return page;
    },
  };
}

/** Waits for WHAT (each round lets React and the host's timers run); names it when it never comes. */
export async function waitFor(what: string, condition: () => boolean, patienceMs = 20_000): Promise<void> {
  const deadline = Date.now() + patienceMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`still waiting for ${what}`);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 10)));
  }
}

/**
 * Records the elements scrolled into view for the rest of the test: jsdom lays nothing out and
 * has no scrollIntoView of its own, so one is put in and taken away again when the test ends.
 */
export function recordScrollsIntoView(): Element[] {
  const scrolled: Element[] = [];
  Element.prototype.scrollIntoView = vi.fn(function (this: Element) {
    scrolled.push(this);
  });
  onTestFinished(() => void delete (Element.prototype as Partial<Element>).scrollIntoView);
  return scrolled;
}

/** The button under `scope` whose text holds the label, or whose accessible name is it. */
export function buttonIn(scope: ParentNode, label: string): HTMLButtonElement {
  return [...scope.querySelectorAll<HTMLButtonElement>("button")].find(
    (element) => element.textContent?.includes(label) || element.getAttribute("aria-label") === label,
  )!;
}

export const click = (element: Element) =>
  act(async () => void element.dispatchEvent(new MouseEvent("click", { bubbles: true })));

/** Types into a field the way React notices: through the native value setter and an input event. */
export function type(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  return act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export const submit = (form: Element) =>
  act(async () => void form.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true })));
