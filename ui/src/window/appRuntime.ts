// The page's long-lived services, made once per page load, in the order they depend on each other
// (as the host's start-up makes its own): the bridge and the library first, then the reading side
// and the automatic refreshes over it, the sources pane's menus and dialog, the reader, Site mode,
// the storage budget that closes Site mode's browser, the window's dialogs, and the data, storage
// and reset flows over all of them. The window hands them to its panes through one context; no
// component makes a service.

import type { ShellApi } from "../host/api";
import { HostClient } from "../host/hostClient";
import { SystemClock } from "../clock/clock";
import type { Clock } from "../clock/clock";
import { WindowControls } from "../host/windowControls";
import { CloseRequestHook } from "../host/closeRequest";
import { LibraryStore } from "../library/libraryStore";
import { PersistenceDriver } from "../persistence/persistenceDriver";
import { beginStartupLoad } from "../persistence/startupLoad";
import { readVisualBootstrap } from "../bootstrap/visualBootstrap";
import { defaultUiSettings } from "../library/uiSettings";
import { DEFAULT_BACKUP } from "../library/records";
import type { Locale, Snapshot } from "../library/records";
import { Toasts } from "../feedback/toasts";
import { Confirmations } from "../feedback/confirmation";
import { EscapeLayers } from "../feedback/escapeLayers";
import { createActionRegistry } from "../actions/menus";
import type { ActionRegistry } from "../actions/registry";
import { createReadingServices } from "../articles/readingServices";
import { RefreshScheduler, browserEnvironment } from "../refresh/refreshSchedule";
import type { ReadingServices } from "../articles/readingServices";
import { folderSelection } from "../articles/selection";
import { DatePopover } from "../search/datePopover";
import { SourceMenus } from "../sources/sourceMenus";
import type { SourcesPaneMenus } from "../sources/sourceMenus";
import { AddSourceController } from "../sources/addSourceController";
import { FolderManagerController } from "../sources/folderManagerController";
import { createCacheBudget, createReaderController } from "../reader/readerServices";
import type { ReaderController } from "../reader/readerController";
import type { CacheBudget } from "../reader/cacheBudget";
import { createSiteServices } from "../site/siteServices";
import type { SiteServices } from "../site/siteServices";
import { CatalogController } from "../catalog/catalogController";
import { createDataController } from "../data/useDataDialog";
import type { DataController } from "../data/dataController";
import { backupFileName } from "../data/backupFormat";
import { createStorageController } from "../storage/useStorage";
import type { StorageController } from "../storage/storageController";
import { ResetController } from "../storage/resetController";
import { WindowMenus } from "./windowMenus";
import { ClusteringJobMemo } from "../stories/clusteringJob";
import { createPageMediaQueue } from "../media/mediaQueue";
import type { MediaRequest } from "../media/mediaQueue";

export interface AppRuntime extends ReadingServices, SiteServices {
  readonly shell: ShellApi | null;
  /** The page's one clock: every service that reads the time is given this one. */
  readonly clock: Clock;
  readonly client: HostClient;
  readonly store: LibraryStore;
  readonly persistence: PersistenceDriver;
  readonly windowControls: WindowControls;
  readonly closeHook: CloseRequestHook;
  readonly toasts: Toasts;
  readonly confirmations: Confirmations;
  readonly actions: ActionRegistry;
  readonly escapeLayers: EscapeLayers;
  readonly windowMenus: WindowMenus;
  /** The job list story clustering is given, kept while the library's first articles stay the same. */
  readonly storyJobs: ClusteringJobMemo;
  /** The page's one image queue; none outside the desktop shell. */
  readonly media: MediaRequest | null;
  /** The workspace element once drawn: the data dialog fits the panes to its width. */
  readonly workspace: { current: HTMLDivElement | null };
  /** The automatic refreshes: at start, every interval, and on waking; begun once the library loads. */
  readonly refreshSchedule: RefreshScheduler;
  readonly datePopover: DatePopover;
  readonly sourceMenus: SourceMenus;
  readonly addSource: AddSourceController;
  /** What the sources pane and the article list open. */
  readonly paneMenus: SourcesPaneMenus;
  readonly reader: ReaderController;
  readonly cache: CacheBudget;
  readonly catalog: CatalogController;
  readonly folders: FolderManagerController;
  readonly data: DataController;
  readonly storage: StorageController;
  readonly reset: ResetController;
}

/** The library before the load: defaults, seeded with the appearance of the last run. */
export function seededSnapshot(): Snapshot {
  const record = readVisualBootstrap();
  const ui = {
    ...defaultUiSettings(record.locale),
    fontChoice: record.fontChoice,
    systemFontFamily: record.systemFontFamily,
    ...(record.scheme.startsWith("light-") ? { lightScheme: record.scheme } : {}),
    ...(record.scheme.startsWith("dark-") ? { darkScheme: record.scheme } : {}),
  };
  return { folders: [], feeds: [], articles: [], theme: record.theme, backup: DEFAULT_BACKUP, ui };
}

/** CLOCK is the system's; window tests that set the time give their own. */
export function createAppRuntime(shell: ShellApi | null, clock: Clock = new SystemClock()): AppRuntime {
  // The bridge, the library and the page's own feedback.
  const store = new LibraryStore(seededSnapshot());
  let locale: Locale = store.get().ui.locale;
  store.subscribe(() => {
    locale = store.get().ui.locale;
  });
  const client = new HostClient(shell, clock, () => locale);
  const persistence = new PersistenceDriver(client, store, clock);
  const toasts = new Toasts();
  const confirmations = new Confirmations();
  const host = { clock, store, client, persistence, toasts, confirmations };
  const media = createPageMediaQueue(client.inShell ? (url) => client.resolveSafeMediaAsset(url) : null);
  const escapeLayers = new EscapeLayers();
  const windowMenus = new WindowMenus();
  const workspace: { current: HTMLDivElement | null } = { current: null };
  const fetchFeed = (url: string, etag: string, lastModified: string, force: boolean) =>
    client.fetchFeed(url, etag, lastModified, force);

  // The reading side, then the sources pane's menus and dialog and the date popover beside it.
  const readingServices = createReadingServices(host);
  const { reading, tokens, olderPages } = readingServices;
  const refreshSchedule = new RefreshScheduler(
    browserEnvironment(clock),
    () => void readingServices.refresher.refreshAll({ automatic: true }),
  );
  // The window's first story plan is asked for as soon as the library has loaded rather than once
  // the window has drawn it: the list's first rows wait for that plan. The window's own ask for
  // the same list then finds the job running.
  const storyJobs = new ClusteringJobMemo();
  const stopFirstStories = persistence.subscribe(() => {
    if (!persistence.libraryLoaded) return;
    stopFirstStories();
    const library = store.get();
    if (!library.ui.groupSimilar) return;
    const { jobList, signature } = storyJobs.ask(library.articles);
    readingServices.stories.run(jobList, signature);
  });
  // The clustering's worker loads its script while the page waits for the library, rather than
  // while it draws the window with it.
  readingServices.stories.prepare();
  const datePopover = new DatePopover(clock);
  const sourceMenus = new SourceMenus({ store, reading, toasts, confirmations, tokens, clock });
  const addSource = new AddSourceController({
    store,
    clock,
    reading,
    fetchFeed,
    toasts,
    closeMenus: () => sourceMenus.closeMenus(),
  });
  const paneMenus: SourcesPaneMenus = {
    openSourceMenu: (feedId, x, y, articleId) => sourceMenus.openSourceMenu(feedId, x, y, articleId),
    openFolderMenu: (folderId, x, y) => sourceMenus.openFolderMenu(folderId, x, y),
    openAddSource: () => addSource.open(),
  };
  /** What a dialog opening closes: the panes' menus, the popover and the window's menus. */
  const closePaneMenus = () => {
    sourceMenus.closeMenus();
    datePopover.close();
  };

  // The reader, Site mode over it, and the budget that closes Site mode's browser before it clears.
  const reader = createReaderController(host, reading);
  const siteServices = createSiteServices(host, reading, reader);
  const { site } = siteServices;
  const cache = createCacheBudget(host, reading, () => site.closeArticleBrowser());

  // The window's dialogs.
  const catalog = new CatalogController({
    store,
    clock,
    fetchFeed,
    showToast: toasts.showToast,
    showAll: (articleId) => reading.showAllWithArticle(articleId),
    closeMenus: () => {
      closePaneMenus();
      windowMenus.closeAll();
    },
  });
  const folders = new FolderManagerController({
    store,
    clock,
    showToast: toasts.showToast,
    confirmations,
    markFolderRead: (id) => sourceMenus.markFolderRead(id),
    folderDeleted: (id) => reading.leaveSelection(folderSelection(id)),
    closeMenus: () => {
      sourceMenus.closeMenus();
      windowMenus.closeAll();
    },
  });

  // The data, storage and reset flows, which stop fetches and Site mode while they work.
  const invalidateFetches = () => {
    tokens.invalidateFetches();
    olderPages.clearLoading();
  };
  const data = createDataController(
    host,
    {
      tokens,
      refresher: readingServices.refresher,
      clearOlderPageLoading: () => olderPages.clearLoading(),
      showAllArticles: () => {
        reading.showAllArticles();
        sourceMenus.closeMenus();
      },
    },
    () => workspace.current?.clientWidth || window.innerWidth,
  );
  const storage = createStorageController(host, {
    invalidateFetches,
    closeArticleBrowser: site.closeArticleBrowser,
    writeBackupInto: (directory, fileName) => data.writeBackupInto(directory, fileName),
    backupFileName: (now) => backupFileName("before-storage", now),
  });
  const reset = new ResetController({
    data,
    host: client,
    persistence,
    invalidateFetches,
    closeArticleBrowser: site.closeArticleBrowser,
    locale: () => store.get().ui.locale,
  });

  // The library is asked for once everything that follows its load is in place, before the window
  // draws anything.
  beginStartupLoad(persistence, toasts);

  return {
    shell,
    ...host,
    windowControls: new WindowControls(shell?.window ?? null, clock),
    closeHook: new CloseRequestHook(),
    actions: createActionRegistry(),
    escapeLayers,
    windowMenus,
    storyJobs,
    media,
    workspace,
    ...readingServices,
    refreshSchedule,
    datePopover,
    sourceMenus,
    addSource,
    paneMenus,
    reader,
    ...siteServices,
    cache,
    catalog,
    folders,
    data,
    storage,
    reset,
  };
}
