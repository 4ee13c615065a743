// @vitest-environment jsdom
// The host's link-click script (compiled into the host as text), run here in a document of its own.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

// The page's tests run from ui/.
const script = readFileSync(resolve(process.cwd(), "../src/platform/page_ops/link_click.js"), "utf8");
const posted: string[] = [];

beforeAll(() => {
  (window as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      kavri: {
        postMessage: (text: string) => {
          posted.push(text);
          return Promise.resolve("1null");
        },
      },
    },
  };
  new Function(script)();
});

beforeEach(() => {
  posted.length = 0;
  document.body.innerHTML = "";
});

interface Case {
  readonly name: string;
  readonly markup: string;
  readonly click?: MouseEventInit;
  readonly cancelFirst?: boolean;
  readonly opened: string | null;
}

const cases: Case[] = [
  {
    name: "a _blank web link",
    markup: `<a href="https://example.com/a b" target="_blank">x</a>`,
    opened: "https://example.com/a%20b",
  },
  {
    name: "inside a _blank link",
    markup: `<a href="http://example.com/" target="_BLANK"><span><b>x</b></span></a>`,
    opened: "http://example.com/",
  },
  {
    name: "a mail link with Ctrl",
    markup: `<a href="mailto:a@example.com">x</a>`,
    click: { ctrlKey: true },
    opened: "mailto:a@example.com",
  },
  {
    name: "a phone link with Shift",
    markup: `<a href="tel:+74950000000">x</a>`,
    click: { shiftKey: true },
    opened: "tel:+74950000000",
  },
  { name: "a plain click on a same-window link", markup: `<a href="https://example.com/">x</a>`, opened: null },
  { name: "with Alt", markup: `<a href="https://example.com/" target="_blank">x</a>`, click: { altKey: true }, opened: null },
  { name: "with Meta", markup: `<a href="https://example.com/" target="_blank">x</a>`, click: { metaKey: true }, opened: null },
  {
    name: "the middle button",
    markup: `<a href="https://example.com/" target="_blank">x</a>`,
    click: { button: 1 },
    opened: null,
  },
  {
    name: "a click the page cancelled",
    markup: `<a href="https://example.com/" target="_blank">x</a>`,
    cancelFirst: true,
    opened: null,
  },
  { name: "a file link", markup: `<a href="file:///etc/passwd" target="_blank">x</a>`, opened: null },
  { name: "a script link", markup: `<a href="javascript:void(0)" target="_blank">x</a>`, opened: null },
  { name: "a link without an address", markup: `<a target="_blank">x</a>`, opened: null },
  { name: "no link at all", markup: `<button>x</button>`, click: { ctrlKey: true }, opened: null },
];

describe("the link-click script", () => {
  it.each(cases)("$name", async ({ markup, click, cancelFirst, opened }) => {
    document.body.innerHTML = markup;
    const target = document.body.querySelector("b, span, a, button")!;
    if (cancelFirst) target.addEventListener("click", (event) => event.preventDefault());
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...click });
    target.dispatchEvent(event);
    await Promise.resolve();
    if (opened === null) {
      expect(posted).toEqual([]);
      expect(event.defaultPrevented).toBe(cancelFirst === true);
    } else {
      expect(posted.map((text) => JSON.parse(text))).toEqual([{ cmd: "plugin:opener|open_url", args: { url: opened } }]);
      expect(event.defaultPrevented).toBe(true);
    }
  });
});
