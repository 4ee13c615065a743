// @vitest-environment jsdom
// The article browser's page scripts run in a jsdom document as they would in a page.
import { createRequire } from "node:module";

import { buildContextMenuScript } from "./contextMenuScript";
import { DARK_READER_SETTINGS, REINFORCE_DELAYS_MS, buildDarkModeScript } from "./darkModeScript";

// The user's input: a script can only make untrusted events, so the user's are made the way jsdom
// fires its own, as trusted ones.
const jsdomRequire = createRequire(import.meta.url);
const jsdomEvents = jsdomRequire("jsdom/lib/jsdom/living/helpers/events.js") as {
  createAnEvent(type: string, global: unknown, kind: unknown, init: object): unknown;
};
const jsdomIdl = jsdomRequire("jsdom/lib/generated/idl/utils.js") as {
  implForWrapper(wrapper: unknown): { _globalObject: unknown; _dispatch(event: unknown): boolean };
  wrapperForImpl(impl: unknown): Event;
};
const EVENT_KINDS = {
  Event: jsdomRequire("jsdom/lib/generated/idl/Event.js") as unknown,
  MouseEvent: jsdomRequire("jsdom/lib/generated/idl/MouseEvent.js") as unknown,
  KeyboardEvent: jsdomRequire("jsdom/lib/generated/idl/KeyboardEvent.js") as unknown,
};
function userEvent(target: EventTarget, type: string, kind: keyof typeof EVENT_KINDS, init: object = {}): Event {
  const impl = jsdomIdl.implForWrapper(target);
  const event = jsdomEvents.createAnEvent(type, impl._globalObject, EVENT_KINDS[kind], {
    bubbles: true,
    cancelable: true,
    composed: true,
    ...init,
  });
  impl._dispatch(event);
  return jsdomIdl.wrapperForImpl(event);
}

// The menu's closed shadow roots, which only the script that made them (and these checks) hold.
const shadowRoots = new WeakMap<Element, ShadowRoot>();
const attachShadow = Element.prototype.attachShadow;
Element.prototype.attachShadow = function (init: ShadowRootInit) {
  const root = attachShadow.call(this, init);
  shadowRoots.set(this, root);
  return root;
};
const menuHost = () => document.getElementById("__kavri-context-menu");
const openMenu = (): HTMLElement | null => {
  const host = menuHost();
  return host ? (shadowRoots.get(host)?.firstElementChild as HTMLElement | null) : null;
};
const choose = (menu: HTMLElement, index: number) => userEvent(menu.children[index]!, "click", "MouseEvent");

const TOKEN = "0123456789abcdef0123456789abcdef";
type Posted = { type: string; token: string; query?: string; action?: string };

interface PageGlobals {
  __kavriContextMenuInstalled?: boolean;
  __kavriApplyDarkReader?: () => void;
  __kavriDarkReaderFetchConfigured?: boolean;
  chrome?: { webview?: { postMessage(message: string): void } };
  DarkReader?: unknown;
}
const page = window as unknown as PageGlobals;

// Every document gets its listeners once; each test gets a fresh body and a fresh message log.
let posted: Posted[] = [];
beforeAll(() => {
  page.chrome = { webview: { postMessage: (message) => posted.push(JSON.parse(message) as Posted) } };
  window.eval(buildContextMenuScript("ru", "dark", TOKEN));
});
beforeEach(() => {
  posted = [];
  document.body.innerHTML = "";
  menuHost()?.remove();
});

function rightClick(target: Element, x = 10, y = 10): HTMLElement | null {
  userEvent(target, "contextmenu", "MouseEvent", { clientX: x, clientY: y });
  return openMenu();
}

function items(menu: HTMLElement | null): string[] {
  return [...(menu?.children ?? [])].map((child) =>
    child instanceof HTMLButtonElement ? `${child.textContent}${child.disabled ? " (disabled)" : ""}` : "---",
  );
}

test("the script is one statement that runs itself, small enough for the host", () => {
  const script = buildContextMenuScript("en", "light", TOKEN);
  expect(script.startsWith(";(() => {")).toBe(true);
  expect(script.endsWith("})();")).toBe(true);
  expect(new TextEncoder().encode(script).length).toBeLessThan(196_608);
  expect(script).toContain('"searchGoogle":"Search with Google"');
  expect(script).toContain('"hover":"#075bd8"');
});

test.each([
  [
    "a paragraph with nothing selected",
    "<p id=t>text</p>",
    ["Копировать (disabled)", "Искать в Google (disabled)", "Выделить всё", "---", "Перезагрузить"],
  ],
  [
    "a read-only text field",
    "<input id=t type=text readonly value=abc>",
    [
      "Копировать (disabled)",
      "Искать в Google (disabled)",
      "Вырезать (disabled)",
      "Вставить (disabled)",
      "Выделить всё",
      "---",
      "Перезагрузить",
    ],
  ],
  [
    "a password field",
    "<input id=t type=password value=secret>",
    ["Копировать (disabled)", "Искать в Google (disabled)", "Выделить всё", "---", "Перезагрузить"],
  ],
  [
    "an image inside a link",
    "<a href='/go'><img id=t src='/pic.png'></a>",
    [
      "Копировать (disabled)",
      "Искать в Google (disabled)",
      "Выделить всё",
      "---",
      "Копировать ссылку",
      "Копировать адрес изображения",
      "---",
      "Перезагрузить",
    ],
  ],
  [
    "an editable area",
    "<div contenteditable='true'><span id=t>x</span></div>",
    [
      "Копировать (disabled)",
      "Искать в Google (disabled)",
      "Вырезать (disabled)",
      "Вставить",
      "Выделить всё",
      "---",
      "Перезагрузить",
    ],
  ],
])("a right-click on %s shows its items", (_what, html, expected) => {
  document.body.innerHTML = html;
  const menu = rightClick(document.getElementById("t")!);
  expect(items(menu)).toEqual(expected);
  expect(menu?.getAttribute("role")).toBe("menu");
  expect(menu?.style.backgroundColor).toBe("rgb(39, 43, 45)");
});

test("a selected field value is copied and searched; the page's own menu is refused", () => {
  document.body.innerHTML = "<input id=t type=text value='hello  world'>";
  const input = document.getElementById("t") as HTMLInputElement;
  input.setSelectionRange(0, 12);
  const event = userEvent(input, "contextmenu", "MouseEvent");
  expect(event.defaultPrevented).toBe(true);
  const menu = openMenu()!;
  expect(items(menu).slice(0, 3)).toEqual(["Копировать", "Искать в Google", "Вырезать"]);
  choose(menu, 1);
  expect(menuHost()).toBeNull();
  expect(posted).toEqual([{ type: "search-google", token: TOKEN, query: "hello world" }]);
});

test("a long selection searches its first 700 characters after the white space is collapsed; spaces post nothing", () => {
  const text = "  " + Array.from({ length: 400 }, (_, i) => `w${i}\n\t`).join("") + " ";
  document.body.innerHTML = "<textarea id=t></textarea>";
  const area = document.getElementById("t") as HTMLTextAreaElement;
  area.value = text;
  area.setSelectionRange(0, text.length);
  let menu = rightClick(area);
  choose(menu!, 1);
  const expected = text.replace(/\s+/g, " ").trim().slice(0, 700);
  expect(posted).toEqual([{ type: "search-google", token: TOKEN, query: expected }]);
  expect(posted[0]!.query).toHaveLength(700);
  area.value = "     ";
  area.setSelectionRange(0, 5);
  menu = rightClick(area);
  choose(menu!, 1);
  expect(posted).toHaveLength(1);
});

test("cut replaces the selection and tells the page it was typed into", () => {
  document.body.innerHTML = "<input id=t type=text value='abcdef'>";
  const input = document.getElementById("t") as HTMLInputElement;
  const typed: string[] = [];
  input.addEventListener("input", (event) => typed.push((event as InputEvent).inputType));
  input.setSelectionRange(1, 3);
  const menu = rightClick(input)!;
  choose(menu, 2);
  expect(input.value).toBe("adef");
  expect(input.selectionStart).toBe(1);
  expect(typed).toEqual(["insertText"]);
});

test("the menu stays at least 4 px inside the viewport at the bottom right corner", () => {
  document.body.innerHTML = "<p id=t>x</p>";
  const original = HTMLElement.prototype.getBoundingClientRect;
  HTMLElement.prototype.getBoundingClientRect = function () {
    return this.getAttribute("role") === "menu" ? ({ width: 200, height: 150 } as DOMRect) : original.call(this);
  };
  try {
    const menu = rightClick(document.getElementById("t")!, window.innerWidth - 1, window.innerHeight - 1)!;
    expect(menu.style.left).toBe(`${window.innerWidth - 204}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 154}px`);
  } finally {
    HTMLElement.prototype.getBoundingClientRect = original;
  }
});

test("a press outside, Escape, a scroll and losing focus each close the menu", () => {
  document.body.innerHTML = "<p id=t>x</p><p id=o>y</p>";
  const target = document.getElementById("t")!;
  const closes: Array<() => void> = [
    () => userEvent(document.getElementById("o")!, "pointerdown", "MouseEvent"),
    () => userEvent(document, "keydown", "KeyboardEvent", { key: "Escape" }),
    () => document.getElementById("o")!.dispatchEvent(new Event("scroll")),
    () => window.dispatchEvent(new Event("blur")),
  ];
  for (const close of closes) {
    rightClick(target);
    expect(menuHost()).not.toBeNull();
    close();
    expect(menuHost()).toBeNull();
  }
  const menu = rightClick(target)!;
  userEvent(menu.children[0]!, "pointerdown", "MouseEvent");
  expect(menuHost()).not.toBeNull();
});

test.each([
  [{ key: "+", ctrlKey: true, shiftKey: true }, "in"],
  [{ key: "=", ctrlKey: true }, "in"],
  [{ key: "Add", ctrlKey: true }, "in"],
  [{ key: "_", ctrlKey: true }, "out"],
  [{ key: "Subtract", metaKey: true }, "out"],
  [{ key: "0", metaKey: true }, "reset"],
  [{ key: "0", ctrlKey: true, altKey: true }, null],
  [{ key: "0" }, null],
  [{ key: "s", ctrlKey: true }, null],
])("the key %o posts the zoom step %s", (init, action) => {
  let reachedPage = false;
  const listener = () => (reachedPage = true);
  document.body.addEventListener("keydown", listener);
  const event = userEvent(document.body, "keydown", "KeyboardEvent", init);
  document.body.removeEventListener("keydown", listener);
  expect(posted).toEqual(action ? [{ type: "zoom", token: TOKEN, action }] : []);
  expect(event.defaultPrevented).toBe(action !== null);
  expect(reachedPage).toBe(action === null);
});

test("a page's own script can neither open the menu, reach its items, nor post a search or a zoom", () => {
  document.body.innerHTML = "<p id=t>selected words</p>";
  const target = document.getElementById("t")!;
  const range = document.createRange();
  range.selectNodeContents(target);
  window.getSelection()!.addRange(range);
  const forged = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
  target.dispatchEvent(forged);
  expect(menuHost()).toBeNull();
  expect(forged.defaultPrevented).toBe(false);
  // The user opens it; the page finds only the closed host and its clicks do nothing.
  rightClick(target);
  const host = menuHost()!;
  expect(host.shadowRoot).toBeNull();
  expect(document.querySelectorAll("button")).toHaveLength(0);
  host.click();
  openMenu()!.children[1]!.dispatchEvent(new MouseEvent("click", { bubbles: true }));
  expect(menuHost()).not.toBeNull();
  for (const key of ["=", "-", "0"]) {
    const event = new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  }
  expect(posted).toEqual([]);
  window.getSelection()!.removeAllRanges();
});

test("running the script a second time in a document installs nothing more", () => {
  window.eval(buildContextMenuScript("en", "light", "f".repeat(32)));
  document.body.innerHTML = "<p id=t>x</p>";
  expect(items(rightClick(document.getElementById("t")!))[0]).toBe("Копировать (disabled)");
  expect(document.querySelectorAll("#__kavri-context-menu")).toHaveLength(1);
});

test("a document without the message channel posts nothing and its menu still works", () => {
  const channel = page.chrome;
  page.chrome = undefined;
  try {
    userEvent(document, "keydown", "KeyboardEvent", { key: "0", ctrlKey: true });
    document.body.innerHTML = "<p id=t>x</p>";
    expect(rightClick(document.getElementById("t")!)).not.toBeNull();
  } finally {
    page.chrome = channel;
  }
  expect(posted).toEqual([]);
});

describe("the dark-mode script", () => {
  afterEach(() => {
    vi.useRealTimers();
    delete page.__kavriApplyDarkReader;
    delete page.__kavriDarkReaderFetchConfigured;
    delete page.DarkReader;
  });

  // First: the scripts run later in this document leave their DOMContentLoaded and pageshow handlers.
  test("applies at 0, 120, 500, 1500 and 3500 ms from the start, from DOMContentLoaded and from every pageshow", async () => {
    vi.useFakeTimers();
    const script = await buildDarkModeScript();
    const routine = script.slice(script.lastIndexOf(";(() => {"));
    let enables = 0;
    let fetchMethods = 0;
    page.DarkReader = { enable: () => (enables += 1), setFetchMethod: () => (fetchMethods += 1) };
    window.eval(routine);
    expect(enables).toBe(1);
    for (const delay of REINFORCE_DELAYS_MS) {
      vi.advanceTimersByTime(delay - (REINFORCE_DELAYS_MS[REINFORCE_DELAYS_MS.indexOf(delay) - 1] ?? 0));
    }
    expect(enables).toBe(5);
    document.dispatchEvent(new Event("DOMContentLoaded"));
    window.dispatchEvent(new Event("pageshow"));
    vi.advanceTimersByTime(3500);
    expect(enables).toBe(15);
    window.dispatchEvent(new Event("pageshow"));
    vi.advanceTimersByTime(3500);
    expect(enables).toBe(20);
    // A second run of the script in the same document only calls the stored routine.
    window.eval(routine);
    vi.advanceTimersByTime(3500);
    expect(enables).toBe(25);
    expect(fetchMethods).toBe(1);
    expect(document.documentElement.style.colorScheme).toBe("dark");
  });

  test("is the pinned Dark Reader text, then the routine, and defines the library's global", async () => {
    const script = await buildDarkModeScript();
    expect(script).toContain("Dark Reader v4.9.128");
    expect(script.endsWith("})();")).toBe(true);
    expect(new TextEncoder().encode(script).length).toBeLessThan(1_000_000);
    // A page's own module loader does not take the library away from the routine.
    (window as unknown as { define?: unknown }).define = Object.assign(() => undefined, { amd: {} });
    const enabled: unknown[] = [];
    try {
      vi.useFakeTimers();
      // jsdom has no canvas and no media queries for the library; its enable is watched instead.
      const routine = script.slice(script.lastIndexOf(";(() => {"));
      const library = script.slice(0, script.lastIndexOf(";(() => {"));
      window.eval(library);
      const reader = page.DarkReader as { enable: (settings: unknown) => void };
      expect(typeof reader.enable).toBe("function");
      reader.enable = (settings) => enabled.push(settings);
      window.eval(routine);
      expect(enabled).toEqual([DARK_READER_SETTINGS]);
    } finally {
      delete (window as unknown as { define?: unknown }).define;
    }
  });

  test("failures of Dark Reader become console warnings and the page goes on", async () => {
    const script = await buildDarkModeScript();
    const routine = script.slice(script.lastIndexOf(";(() => {"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    vi.useFakeTimers();
    page.DarkReader = {
      enable: () => {
        throw new Error("no canvas");
      },
      setFetchMethod: () => {
        throw new Error("no fetch");
      },
    };
    expect(() => window.eval(routine)).not.toThrow();
    expect(warn.mock.calls.map((call) => call[0])).toEqual([
      "_kavri could not configure Dark Reader fetching",
      "_kavri could not apply Dark Reader",
    ]);
    warn.mockRestore();
  });
});
