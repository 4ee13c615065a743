// Site mode's long-lived services for one page: the article browser's driver, the content
// blocker's client and the main window's Site-mode controller, following the reading side.

import type { LibraryStore } from "../library/libraryStore";
import type { HostClient } from "../host/hostClient";
import type { Toasts } from "../feedback/toasts";
import type { ReadingController } from "../articles/readingController";
import type { ReaderController } from "../reader/readerController";
import { ArticleWebviewDriver } from "./articleWebviewDriver";
import type { DriverScripts } from "./articleWebviewDriver";
import { ContentBlockerController } from "./contentBlockerClient";
import { SiteController } from "./siteController";
import type { SiteDeps } from "./siteController";

export interface SiteHost {
  readonly store: LibraryStore;
  readonly client: HostClient;
  readonly toasts: Pick<Toasts, "showToast">;
}

export interface SiteServices {
  readonly driver: ArticleWebviewDriver;
  readonly blocker: ContentBlockerController;
  readonly site: SiteController;
}

export type SiteOptions = Partial<Pick<SiteDeps, "frame" | "delay" | "watchSize" | "writeClipboard">> & {
  readonly scripts?: DriverScripts;
};

export function createSiteServices(
  host: SiteHost,
  reading: ReadingController,
  reader: ReaderController,
  options: SiteOptions = {},
): SiteServices {
  const { store, client, toasts } = host;
  const { scripts, ...timing } = options;
  const driver = new ArticleWebviewDriver(client, scripts);
  const blocker = new ContentBlockerController({
    host: client,
    locale: () => store.get().ui.locale,
    showToast: toasts.showToast,
  });
  const site = new SiteController({
    store,
    reading,
    reader,
    driver,
    blocker,
    showToast: toasts.showToast,
    openUrl: (url) => client.openUrl(url),
    ...timing,
  });
  return { driver, blocker, site };
}
