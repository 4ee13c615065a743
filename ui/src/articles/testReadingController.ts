// The reading controller as the page's tests and the reader benchmark make it: over a library
// store, with the refresher and fetch tokens it needs, no toasts, every question answered "no",
// every body already loaded, links opened nowhere, a feed fetch that fails, and the system clock. A test hands in
// only what it watches; the refresher (and the older pages, when asked for) share its fetch and
// toasts, so that what the test hands in is what they use too.
import { ReadingController } from "./readingController";
import type { ReadingDeps } from "./readingController";
import type { LibraryStore } from "../library/libraryStore";
import type { Locale } from "../library/records";
import { FetchTokens } from "../refresh/fetchTokens";
import { OlderPages } from "../refresh/olderPages";
import { Refresher } from "../refresh/refreshAll";
import { SystemClock } from "../clock/clock";

export interface ReadingKitOptions extends Partial<Omit<ReadingDeps, "store">> {
  /** The refresher's locale; Russian unless said. */
  readonly locale?: () => Locale;
  /** Older feed pages over the same store, fetch and tokens, reporting to the controller. */
  readonly withOlderPages?: boolean;
}

export interface ReadingKit {
  readonly reading: ReadingController;
  readonly store: LibraryStore;
  readonly fetchFeed: ReadingDeps["fetchFeed"];
  readonly tokens: FetchTokens;
  readonly refresher: Refresher;
  readonly olderPages: OlderPages | undefined;
}

const failingFetch: ReadingDeps["fetchFeed"] = async () => {
  throw "нет";
};

export function makeReadingController(store: LibraryStore, options: ReadingKitOptions = {}): ReadingKit {
  const { locale = () => "ru", withOlderPages = false, ...deps } = options;
  const clock = deps.clock ?? new SystemClock();
  const fetchFeed = deps.fetchFeed ?? failingFetch;
  const tokens = deps.tokens ?? new FetchTokens();
  const toasts = deps.toasts ?? { showToast: () => undefined, showUndoToast: () => undefined };
  const refresher =
    deps.refresher ?? new Refresher({ library: store, fetchFeed, tokens, clock, showToast: toasts.showToast, locale });
  let reading: ReadingController | null = null;
  const olderPages =
    deps.olderPages ??
    (withOlderPages
      ? new OlderPages({ library: store, fetchFeed, tokens, clock, pageAdded: (key) => reading?.olderPageAdded(key) })
      : undefined);
  reading = new ReadingController({
    confirmations: { askConfirmation: async () => false },
    ensureArticleBody: async () => null,
    isBodyLoaded: () => true,
    openUrl: async () => undefined,
    ...deps,
    store,
    fetchFeed,
    toasts,
    tokens,
    refresher,
    olderPages,
    clock,
  });
  return { reading, store, fetchFeed, tokens, refresher, olderPages };
}

/**
 * Toasts, undos and questions as a test reads them back: each toast's text and undo recorded, each
 * question recorded and answered "yes" until `refuse()`; with a feed fetch that the source refuses.
 */
export function recordedFeedback() {
  const toasts: string[] = [];
  const undos: Array<() => void> = [];
  const questions: string[] = [];
  let answer = true;
  const fetchFeed = vi.fn<ReadingDeps["fetchFeed"]>(async () => {
    throw "Источник ответил с кодом 404";
  });
  const feedback: ReadingDeps["toasts"] = {
    showToast: (text) => void toasts.push(text),
    showUndoToast: (text, _label, undo) => {
      toasts.push(text);
      undos.push(undo);
    },
  };
  const confirmations: ReadingDeps["confirmations"] = {
    askConfirmation: async (request) => {
      questions.push(request.message);
      return answer;
    },
  };
  return { toasts, undos, questions, fetchFeed, feedback, confirmations, refuse: () => (answer = false) };
}
