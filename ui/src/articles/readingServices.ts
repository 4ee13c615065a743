// The reading side's long-lived services for one page: the controller, the refresher with its
// tokens, older pages and story clustering.

import type { LibraryStore } from "../library/libraryStore";
import type { HostClient } from "../host/hostClient";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import type { Toasts } from "../feedback/toasts";
import type { Confirmations } from "../feedback/confirmation";
import { FetchTokens } from "../refresh/fetchTokens";
import { Refresher } from "../refresh/refreshAll";
import { OlderPages } from "../refresh/olderPages";
import { ReadingController } from "./readingController";
import { StoryClustering } from "../stories/storyClustering";
import { startClusteringWorker } from "../stories/startClusteringWorker";
import type { Clock } from "../clock/clock";

export interface ReadingHost {
  readonly clock: Clock;
  readonly store: LibraryStore;
  readonly client: HostClient;
  readonly persistence: PersistenceDriver;
  readonly toasts: Toasts;
  readonly confirmations: Confirmations;
}

export interface ReadingServices {
  readonly reading: ReadingController;
  readonly refresher: Refresher;
  readonly tokens: FetchTokens;
  readonly stories: StoryClustering;
  readonly olderPages: OlderPages;
}

export function createReadingServices(host: ReadingHost): ReadingServices {
  const { store, client, persistence, toasts, confirmations, clock } = host;
  const tokens = new FetchTokens();
  const fetchFeed = (url: string, etag: string, lastModified: string, force: boolean, refreshedFeedId?: string) =>
    client.fetchFeed(url, etag, lastModified, force, refreshedFeedId);
  const refresher = new Refresher({
    library: store,
    fetchFeed,
    tokens,
    clock,
    showToast: toasts.showToast,
    locale: () => store.get().ui.locale,
    allowed: () => persistence.persistenceEnabled,
    // Each batch is written as it lands: a crash in a long refresh keeps what was fetched.
    batchMerged: () => persistence.flushPending(),
    bodiesLeftOut: (ids) => persistence.holdFetchedBodies(ids),
    releaseFetched: (answers) => void client.releaseFetchedTexts(answers).catch(() => undefined),
  });
  // An older page grows the view it was asked for; the reading controller, made next, is told.
  const pageAdded = new Set<(viewKey: string) => void>();
  const olderPages = new OlderPages({
    library: store,
    fetchFeed,
    tokens,
    clock,
    pageAdded: (viewKey) => pageAdded.forEach((listener) => listener(viewKey)),
  });
  const reading = new ReadingController({
    store,
    fetchFeed,
    toasts,
    confirmations,
    tokens,
    refresher,
    olderPages,
    ensureArticleBody: (id) => persistence.ensureArticleBody(id),
    isBodyLoaded: (id) => persistence.isBodyLoaded(id),
    openUrl: (url) => client.openUrl(url),
    clock,
  });
  const stories = new StoryClustering({
    createWorker: startClusteringWorker,
    showNotice: toasts.showToast,
    locale: () => store.get().ui.locale,
  });
  pageAdded.add((viewKey) => reading.olderPageAdded(viewKey));
  return { reading, refresher, tokens, stories, olderPages };
}
