import { act } from "react";
import { mountEachTest } from "../testing/mountTestKit";
import { ArticleArtwork, MediaImage, SourceGlyph } from "./MediaImage";
import type { ReactNode } from "react";
import { createPageMediaQueue } from "./mediaQueue";
import type { MediaRequest, MediaResolver } from "./mediaQueue";
import { MediaQueueContext } from "./mediaContext";

let queue: MediaRequest | null = null;
/** The page's queue over this resolver, as the window hands it down; null: outside the shell. */
const setPageMediaResolver = (resolver: MediaResolver | null) => void (queue = createPageMediaQueue(resolver));
const draw = (node: ReactNode) =>
  mounted.root.render(<MediaQueueContext.Provider value={queue}>{node}</MediaQueueContext.Provider>);
const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

afterEach(() => {
  setPageMediaResolver(null);
});

const mounted = mountEachTest();

test("outside the desktop shell every image shows its fallback", async () => {
  setPageMediaResolver(null);
  await act(async () => draw(<MediaImage source="https://example.com/a.png" alt="" fallback={<b>F</b>} />));
  await settle();
  expect(mounted.element.innerHTML).toBe("<b>F</b>");
});

test("an answered image shows on the media scheme; a refused one keeps the fallback", async () => {
  setPageMediaResolver(async (url) => (url.includes("bad") ? "" : `kavri-media://localhost/${url.length}`));
  await act(async () => draw(<MediaImage source="https://example.com/a.png" alt="pic" fallback="F" />));
  await settle();
  expect(mounted.element.querySelector("img")?.getAttribute("src")).toBe("kavri-media://localhost/25");
  expect(mounted.element.querySelector("img")?.getAttribute("loading")).toBe("lazy");
  await act(async () => draw(<MediaImage source="https://example.com/bad.png" alt="pic" fallback="F" />));
  await settle();
  expect(mounted.element.textContent).toBe("F");
});

test("a refused thumbnail keeps its empty frame; one that fails to load after its address came goes", async () => {
  setPageMediaResolver(async (url) => (url.includes("refused") ? "" : "kavri-media://localhost/x"));
  await act(async () => draw(<ArticleArtwork src="https://example.com/refused.png" alt="" variant="hero" />));
  await settle();
  expect(mounted.element.querySelector(".article-artwork-hero")?.innerHTML).toBe("");
  await act(async () => draw(<ArticleArtwork src="https://example.com/ok.png" alt="" variant="hero" />));
  await settle();
  const image = mounted.element.querySelector("img")!;
  await act(async () => void image.dispatchEvent(new Event("error")));
  expect(mounted.element.querySelector(".article-artwork")).toBeNull();
});

test("a source glyph: the turning arrow while refreshing, else the site icon, else the icon's glyph", async () => {
  setPageMediaResolver(async () => "kavri-media://localhost/icon");
  await act(async () => draw(<SourceGlyph icon="science" color="#159447" faviconUrl="https://example.com/i.png" refreshing />));
  expect(mounted.element.textContent).toBe("↻");
  await act(async () => draw(<SourceGlyph icon="science" color="#159447" faviconUrl="https://example.com/i.png" />));
  await settle();
  const image = mounted.element.querySelector("img")!;
  expect(image.getAttribute("src")).toBe("kavri-media://localhost/icon");
  await act(async () => void image.dispatchEvent(new Event("error")));
  expect(mounted.element.textContent).toBe("⚛");
  expect(mounted.element.querySelector(".source-glyph")?.getAttribute("aria-hidden")).toBe("true");
});
