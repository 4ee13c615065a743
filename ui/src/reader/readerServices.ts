// The reader side's long-lived services for one page: the reader view's controller and the
// storage budget, both following the reading side's selection.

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

export function createReaderServices(
  host: ReaderHost,
  reading: ReadingController,
  closeArticleBrowser?: () => Promise<void>,
): ReaderServices {
  const { store, client, persistence, toasts, clock } = host;
  const reader = new ReaderController({
    store,
    reading,
    fetchFullArticle: (url) => client.fetchFullArticle(url),
    extract: readerExtractor({ startWorker: startReaderWorker }),
    ensureArticleBody: (id) => persistence.ensureArticleBody(id),
    isBodyLoaded: (id) => persistence.isBodyLoaded(id),
    toasts,
    clock,
  });
  const cache = new CacheBudget({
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
  return { reader, cache };
}
