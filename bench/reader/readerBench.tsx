// The page side of the reader benchmark, bundled for the browser. Ours: the page's own road from
// opening an article in READER to its painted copy (the reading and reader controllers, the
// pipeline with Readability (in the reader worker) and DOMPurify, the reader view drawn by React, which sanitises the
// copy again on display), in a pane that lives for the page visit and shows the last run's article
// when the next is opened. Floor: the same fetch, Readability and DOMPurify in a bare page, the
// result put into a div. Both end at the second animation frame after the copy is in the document.
// Both ask the host for the page as the program's page does: through the benchmark's host server,
// which answers what the host's fetch_full_article command answers.
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { useSyncExternalStore } from "react";
import { Readability } from "@mozilla/readability";
import DOMPurify from "dompurify";
import { LibraryStore } from "../../ui/src/library/libraryStore";
import type { ReadingController } from "../../ui/src/articles/readingController";
import { makeReadingController } from "../../ui/src/articles/testReadingController";
import { ReaderController } from "../../ui/src/reader/readerController";
import { ReaderPane } from "../../ui/src/reader/ReaderPane";
import { ALLOWED_ATTRIBUTES, ALLOWED_TAGS } from "../../ui/src/reader/readerPipeline";
import { readerExtractor } from "../../ui/src/reader/readerExtractor";
import { startReaderWorker } from "../../ui/src/reader/startReaderWorker";
import { makeArticle, makeFeed, makeSnapshot } from "../../ui/src/library/testRecords";
import { textsFor } from "../../ui/src/texts/testTexts";
import { SystemClock } from "../../ui/src/clock/clock";

const texts = textsFor("ru");

/** The moment of the second animation frame after `done` first holds, watched as the tree changes. */
function painted(mount: Element, done: () => boolean): Promise<number> {
  return new Promise((resolve) => {
    const frames = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
    if (done()) {
      frames();
      return;
    }
    const observer = new MutationObserver(() => {
      if (!done()) return;
      observer.disconnect();
      frames();
    });
    observer.observe(mount, { childList: true, subtree: true });
  });
}

/** The benchmark's host server, set by each run. */
let hostOrigin = "";

/** The page as the host's fetch_full_article answers it: fetched, decoded, sent as JSON. */
async function fetchPage(url: string): Promise<{ html: string; finalUrl: string }> {
  const response = await fetch(`${hostOrigin}/fetch?url=${encodeURIComponent(url)}`, { cache: "no-store" });
  const answer: unknown = JSON.parse(await response.text());
  if (!response.ok) throw new Error(String(answer));
  return answer as { html: string; finalUrl: string };
}

function Pane({ reading, reader, store }: { reading: ReadingController; reader: ReaderController; store: LibraryStore }) {
  const library = useSyncExternalStore(store.subscribe, store.get);
  const state = useSyncExternalStore(reading.subscribe, reading.get);
  const readerState = useSyncExternalStore(reader.subscribe, reader.get);
  return (
    <ReaderPane texts={texts} library={library} reading={reading} state={state} reader={reader} readerState={readerState} hidden={false} />
  );
}

/** Where the last run of ours spent its time: fetched, stored in the model, drawn. */
export const oursMarks: Record<string, number> = {};

interface OursWindow {
  readonly store: LibraryStore;
  readonly reading: ReadingController;
  readonly mount: Element;
  /** Articles made so far, one for each run: every run opens an article of its own. */
  made: number;
}

let oursWindow: OursWindow | null = null;

/**
 * Ours' side of the window, made once in each page visit as the program makes it once: the library,
 * the reading and reader controllers and the reader pane. A run opens a new article while the last
 * run's article is shown, as a user does.
 */
function openWindow(): OursWindow {
  if (oursWindow) return oursWindow;
  const base = makeSnapshot({ feeds: [makeFeed("f")], articles: [] });
  const store = new LibraryStore({ ...base, ui: { ...base.ui, sourceViewModes: { f: "reader" } } });
  const { reading } = makeReadingController(store);
  const reader = new ReaderController({
    store,
    reading,
    fetchFullArticle: async (address) => {
      const page = await fetchPage(address);
      oursMarks.fetched = performance.now() - oursStarted;
      return page;
    },
    extract: readerExtractor({ startWorker: startReaderWorker }),
    ensureArticleBody: async () => null,
    isBodyLoaded: () => true,
    toasts: { showToast: () => undefined },
    clock: new SystemClock(),
  });
  const mount = document.createElement("div");
  document.body.append(mount);
  flushSync(() => createRoot(mount).render(<Pane reading={reading} reader={reader} store={store} />));
  oursWindow = { store, reading, mount, made: 0 };
  return oursWindow;
}

let oursStarted = 0;

async function ours(url: string, host: string): Promise<number> {
  hostOrigin = host;
  const pane = openWindow();
  const { store, reading, mount } = pane;
  const article = makeArticle(`a${pane.made}`, "f", { url, title: "Bench", excerpt: "A short note." });
  pane.made += 1;
  // The new article joins the library and the pane has drawn that before the clock starts.
  flushSync(() => store.update((state) => ({ ...state, articles: [...state.articles, article] })));
  const stored = () => (store.get().articles.find((each) => each.id === article.id)?.readerHtml ?? "") !== "";
  const unsubscribe = store.subscribe(() => {
    if (stored()) oursMarks.stored ??= performance.now() - oursStarted;
  });
  for (const key of Object.keys(oursMarks)) delete oursMarks[key];
  oursStarted = performance.now();
  reading.openArticle(article);
  // The last run's copy stays on screen until the opening takes it away; done is this article's copy.
  const ended = await painted(mount, () => {
    const drawn = stored() && (mount.querySelector(".reader-extracted-content")?.childElementCount ?? 0) > 0;
    if (drawn) oursMarks.drawn ??= performance.now() - oursStarted;
    return drawn;
  });
  unsubscribe();
  return ended - oursStarted;
}

async function floor(url: string, host: string): Promise<number> {
  hostOrigin = host;
  const mount = document.createElement("div");
  document.body.append(mount);
  const started = performance.now();
  const page = await fetchPage(url);
  const parsed = new DOMParser().parseFromString(page.html, "text/html");
  const article = new Readability(parsed, { charThreshold: 160, keepClasses: false }).parse();
  mount.innerHTML = DOMPurify.sanitize(article?.content ?? "", {
    ALLOWED_TAGS: [...ALLOWED_TAGS],
    ALLOWED_ATTR: [...ALLOWED_ATTRIBUTES],
    ALLOW_DATA_ATTR: false,
  });
  const ended = await painted(mount, () => mount.childElementCount > 0);
  mount.remove();
  return ended - started;
}

declare global {
  interface Window {
    readerBench: { ours: typeof ours; floor: typeof floor; oursMarks: typeof oursMarks };
  }
}
window.readerBench = { ours, floor, oursMarks };
