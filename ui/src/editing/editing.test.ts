// @vitest-environment jsdom
import { runEditCommand } from "./editCommands";
import type { EditEnvironment } from "./editCommands";
import { editMenuPosition, editTargetOf, isReadOnly, readerMenuPosition, webSearchUrl } from "./editTargets";

function environment(clipboard = "pasted") {
  const written: string[] = [];
  const opened: string[] = [];
  const env: EditEnvironment = {
    writeClipboard: async (text) => void written.push(text),
    readClipboard: async () => clipboard,
    openUrl: async (url) => void opened.push(url),
  };
  return { env, written, opened };
}

function field(html: string): HTMLElement {
  document.body.innerHTML = html;
  return document.body.firstElementChild as HTMLElement;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("which right click gets the edit menu", () => {
  test.each([
    ["<input>", true],
    ['<input type="text">', true],
    ['<input type="search">', true],
    ['<input type="URL">', true],
    ['<input type="email">', true],
    ['<input type="tel">', true],
    ['<input type="password">', true],
    ['<input type="checkbox">', false],
    ['<input type="number">', false],
    ["<textarea></textarea>", true],
    ['<div contenteditable="true">x</div>', true],
    ['<div contenteditable="false">x</div>', false],
    ["<p>plain text</p>", false],
    ["<button>row</button>", false],
  ])("%s: %s", (html, editable) => {
    expect(editTargetOf(field(html)) !== null).toBe(editable);
  });

  test("read-only: a read-only or disabled field", () => {
    expect(isReadOnly(field("<input readonly>") as HTMLInputElement)).toBe(true);
    expect(isReadOnly(field("<textarea disabled></textarea>") as HTMLTextAreaElement)).toBe(true);
    expect(isReadOnly(field("<input>") as HTMLInputElement)).toBe(false);
  });

  test("the menus stay inside the window", () => {
    expect(editMenuPosition({ x: 1000, y: 900 }, 1024, 768)).toEqual({ x: 784, y: 508 });
    expect(editMenuPosition({ x: -5, y: 1 }, 1024, 768)).toEqual({ x: 4, y: 4 });
    expect(readerMenuPosition({ x: 1000, y: 900 }, 1024, 768)).toEqual({ x: 768, y: 676 });
    expect(readerMenuPosition({ x: 0, y: 0 }, 1024, 768)).toEqual({ x: 6, y: 6 });
  });

  test("the web search takes the first 700 characters", () => {
    const url = new URL(webSearchUrl(`${"a".repeat(700)}b`));
    expect(url.pathname).toBe("/search");
    expect(url.searchParams.get("q")).toBe("a".repeat(700));
  });
});

describe("running an edit entry", () => {
  const textarea = (value: string, start: number, end: number) => {
    const element = field("<textarea></textarea>") as HTMLTextAreaElement;
    element.value = value;
    element.setSelectionRange(start, end);
    return element;
  };

  test("cutting a selection with a line break puts it on the clipboard with a space, and removes it", async () => {
    const element = textarea("one\ntwo three", 0, 7);
    const inputs: string[] = [];
    element.addEventListener("input", (event) => inputs.push((event as InputEvent).inputType));
    const { env, written } = environment();
    expect(await runEditCommand("cut", element, env)).toBe(true);
    expect(written).toEqual(["one two"]);
    expect(element.value).toBe(" three");
    expect(inputs).toEqual(["deleteContent"]);
  });

  test("paste replaces the selection, puts the caret after it and says what was pasted", async () => {
    const element = textarea("hello world", 6, 11);
    const events: Array<[string, string | null]> = [];
    element.addEventListener("input", (event) => events.push([(event as InputEvent).inputType, (event as InputEvent).data]));
    const { env } = environment("there");
    await runEditCommand("paste", element, env);
    expect(element.value).toBe("hello there");
    expect([element.selectionStart, element.selectionEnd]).toEqual([11, 11]);
    expect(events).toEqual([["insertFromPaste", "there"]]);
  });

  test("a read-only field is copied from, never changed", async () => {
    const element = field('<input readonly value="fixed text">') as HTMLInputElement;
    element.setSelectionRange(0, 5);
    const { env, written } = environment();
    for (const command of ["cut", "paste", "delete"] as const) await runEditCommand(command, element, env);
    expect(element.value).toBe("fixed text");
    expect(written).toEqual(["fixed"]);
  });

  test("search opens the selected text; nothing selected opens nothing", async () => {
    const element = textarea("  find   this  ", 0, 15);
    const { env, opened } = environment();
    await runEditCommand("search", element, env);
    element.setSelectionRange(3, 3);
    await runEditCommand("search", element, env);
    expect(opened).toEqual([webSearchUrl("find this")]);
  });

  test("a refused clipboard is reported; a target gone from the page is left alone", async () => {
    const element = textarea("text", 0, 4);
    const refused: EditEnvironment = { ...environment().env, writeClipboard: () => Promise.reject(new Error("denied")) };
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(await runEditCommand("copy", element, refused)).toBe(false);
    element.remove();
    const { env, written } = environment();
    expect(await runEditCommand("cut", element, env)).toBe(true);
    expect([written, element.value]).toEqual([[], "text"]);
  });

  test("select all selects the whole value", async () => {
    const element = textarea("all of it", 2, 3);
    await runEditCommand("selectAll", element, environment().env);
    expect([element.selectionStart, element.selectionEnd]).toEqual([0, 9]);
  });
});
