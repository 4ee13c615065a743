// The reader side's long-lived services for one page: the reader view's controller and the
// storage budget, both following the reading side's selection. The page makes the budget after
// Site mode, whose browser it closes; the tests make both at once.

import type { LibraryStore } from "../library/libraryStore";
import type { HostClient } from "../host/hostClient";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import type { Toasts } from "../feedback/toasts";
import type { ReadingController } from "../articles/readingController";
import { ReaderController } from "./readerController";
import { CacheBudget } from "./cacheBudget";
import { readerExtractor } from "./readerExtractor";
import { startReaderWorker } from "./startReaderWorker";
import type { Clock } from "../clock/clock";

export interface ReaderHost {
  readonly clock: Clock;
  readonly store: LibraryStore;
  readonly client: HostClient;
  readonly persistence: PersistenceDriver;
  readonly toasts: Toasts;
}

export interface ReaderServices {
  readonly reader: ReaderController;
  readonly cache: CacheBudget;
}

/** The reader view's controller, following the reading side's openings. */
export function createReaderController(host: ReaderHost, reading: ReadingController): ReaderController {
  const { store, client, persistence, toasts, clock } = host;
  return new ReaderController({
    store,
    reading,
    fetchFullArticle: (url) => client.fetchFullArticle(url),
    extract: readerExtractor({ startWorker: startReaderWorker }),
    ensureArticleBody: (id) => persistence.ensureArticleBody(id),
    isBodyLoaded: (id) => persistence.isBodyLoaded(id),
    toasts,
    clock,
  });
}

/** The storage budget; it closes the article browser before it clears the browsers' files. */
export function createCacheBudget(
  host: ReaderHost,
  reading: ReadingController,
  closeArticleBrowser?: () => Promise<void>,
): CacheBudget {
  const { store, client, persistence, toasts } = host;
  return new CacheBudget({
    store,
    host: client,
    persistence,
    selectedArticleId: () => reading.get().selectedArticleId,
    subscribeSelection: (listener) => {
      let selected = reading.get().selectedArticleId;
      return reading.subscribe(() => {
        const next = reading.get().selectedArticleId;
        if (next === selected) return;
        selected = next;
        listener();
      });
    },
    toasts,
    closeArticleBrowser,
  });
}

export function createReaderServices(
  host: ReaderHost,
  reading: ReadingController,
  closeArticleBrowser?: () => Promise<void>,
): ReaderServices {
  return { reader: createReaderController(host, reading), cache: createCacheBudget(host, reading, closeArticleBrowser) };
}
