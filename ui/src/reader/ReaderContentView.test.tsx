// The shown copy: the nodes in the area are the sanitised ones, moved in once per copy; a copy with
// images waits for every answer, and a late answer for a copy no longer shown is dropped.
import { act, StrictMode } from "react";
import { ReaderContentView } from "./ReaderContentView";
import { createPageMediaQueue } from "../media/mediaQueue";
import type { MediaRequest, MediaResolver } from "../media/mediaQueue";
import { MediaQueueContext } from "../media/mediaContext";
import { mountRoot } from "../testing/mountTestKit";
import type { Mounted } from "../testing/mountTestKit";

const BASE = "https://gazette.example.org/news/a";
let shown: Mounted | null = null;
let queue: MediaRequest | null = null;
/** The page's queue over this resolver, as the window hands it down; null: outside the shell. */
const setPageMediaResolver = (resolver: MediaResolver | null) => void (queue = createPageMediaQueue(resolver));
const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
const area = () => shown!.element.querySelector<HTMLElement>(".reader-extracted-content")!;

/** Renders the view of a copy, in the same root each time within a test. */
function show(html: string, onOpenLink: (url: string) => void = () => undefined) {
  shown ??= mountRoot();
  const { root } = shown;
  return act(async () =>
    root.render(
      <StrictMode>
        <MediaQueueContext.Provider value={queue}>
          <ReaderContentView html={html} base={BASE} onOpenLink={onOpenLink} />
        </MediaQueueContext.Provider>
      </StrictMode>,
    ),
  );
}

afterEach(() => {
  shown?.unmount();
  shown = null;
  setPageMediaResolver(null);
});

test("a copy without images shows its sanitised nodes at once, and a new render keeps those very nodes", async () => {
  const opened: string[] = [];
  await show(`<p onclick="x()">One <a href="/b" onfocus="y()">link</a></p><script>document.title = "owned"</script>`, (url) =>
    opened.push(url),
  );
  expect(area().innerHTML).toBe(
    `<p>One <a href="https://gazette.example.org/b" target="_blank" rel="noreferrer noopener">link</a></p>`,
  );
  expect(area().getAttribute("aria-busy")).toBe("false");
  expect(area().firstElementChild?.ownerDocument).toBe(document);
  const paragraph = area().firstElementChild;
  await show(`<p onclick="x()">One <a href="/b" onfocus="y()">link</a></p><script>document.title = "owned"</script>`, (url) =>
    opened.push(url),
  );
  expect(area().firstElementChild).toBe(paragraph);
  await act(
    async () =>
      void area()
        .querySelector("a")!
        .dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true })),
  );
  expect(opened).toEqual(["https://gazette.example.org/b"]);
  expect(document.title).not.toBe("owned");

  await show(`<p>Two</p>`);
  expect(area().innerHTML).toBe("<p>Two</p>");
});

test("a copy with images stays empty until every image settled, then shows the answered ones only", async () => {
  const answers = new Map<string, (address: string) => void>();
  setPageMediaResolver((url) => new Promise((resolve) => answers.set(url, resolve)));
  await show(`<p>Text</p><figure><img data-kavri-source="https://i.example/a.jpg"></figure><img src="https://i.example/b.jpg">`);
  expect(area().childNodes.length).toBe(0);
  expect(area().getAttribute("aria-busy")).toBe("true");
  await act(async () => answers.get("https://i.example/a.jpg")!("kavri-media://localhost/a"));
  expect(area().childNodes.length).toBe(0);
  await act(async () => answers.get("https://i.example/b.jpg")!(""));
  await settle();
  expect(area().getAttribute("aria-busy")).toBe("false");
  expect([...area().querySelectorAll("img")].map((image) => image.getAttribute("src"))).toEqual(["kavri-media://localhost/a"]);
  expect(area().innerHTML).not.toContain("data-kavri-source");
  expect(area().textContent).toBe("Text");
});

test("an answer that arrives after the copy changed is dropped", async () => {
  const answers: Array<(address: string) => void> = [];
  setPageMediaResolver(
    (url) => new Promise((resolve) => answers.push(() => resolve(`kavri-media://localhost/${url.slice(-5)}`))),
  );
  await show(`<p>Old</p><img src="https://i.example/old.jpg">`);
  await show(`<p>New</p>`);
  expect(area().textContent).toBe("New");
  await act(async () => answers.forEach((answer) => answer("")));
  await settle();
  expect(area().textContent).toBe("New");
  expect(area().querySelector("img")).toBeNull();
});
