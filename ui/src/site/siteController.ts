// Site mode as the main window runs it: which article the site is shown for, the address asked
// for and the one the page reports, safe mode for external pages, the message on the stage, and
// the external-link question. What the article browser is to be follows from that as one wanted
// value, which the article browser session keeps the browser in step with.

import type { LibraryStore } from "../library/libraryStore";
import type { Article, Locale, UiSettings } from "../library/records";
import type { ReadingController } from "../articles/readingController";
import type { ReaderController } from "../reader/readerController";
import type { ArticleExternalUrl, ZoomRequest } from "../host/hostClient";
import type { Unlisten } from "../host/api";
import { holdSubscription } from "../host/subscription";
import { StateCell } from "../library/stateCell";
import { errorMessage, translate } from "../texts/translate";
import type { ArticleWebviewDriver } from "./articleWebviewDriver";
import { ArticleBrowserSession, OPEN_FAILED } from "./articleBrowserSession";
import type { DesiredBrowser } from "./articleBrowserSession";
import type { ContentBlockerController } from "./contentBlockerClient";
import { followExternalAddress, reportedPageAddress } from "./externalLinks";
import { LINK_BLOCKED, LINK_OPENED, LINK_OPEN_FAILED, SEARCH_FAILED } from "./externalLinks";
import type { ExternalLinkOffer } from "./externalLinks";
import {
  effectiveSiteSettings,
  normalizeZoom,
  removeSourceZoom,
  setSourceZoom,
  sourceChoices,
  steppedZoom,
  toggledAdBlock,
  toggledAudio,
  toggledDark,
  toggledMobile,
} from "./siteChoices";
import type { EffectiveSiteSettings } from "./siteChoices";
import { normalizeTextScale } from "../library/uiSettings";

export type SiteStatus = "idle" | "loading" | "ready" | "error";

export type { ExternalLinkOffer };

export interface SiteState {
  readonly siteArticleId: string | null;
  readonly requestedAddress: string;
  readonly currentAddress: string;
  readonly safeMode: boolean;
  readonly temporaryZoom: number;
  readonly status: SiteStatus;
  readonly error: string;
  readonly reloadCounter: number;
  readonly externalOffer: ExternalLinkOffer | null;
  /** Something covers the stage (a dialog, a menu over it): the browser is hidden meanwhile. */
  readonly overlayOpen: boolean;
  /** A dialog or picker covers the stage: the stage says the page is paused. */
  readonly dialogOpen: boolean;
}

export { OPEN_FAILED };
export const ZOOM_FAILED = "Не удалось изменить масштаб встроенной страницы.";
export const AUDIO_FAILED = "Не удалось изменить звук встроенной страницы.";
export { LINK_BLOCKED, LINK_OPENED, LINK_OPEN_FAILED, SEARCH_FAILED };
export const LINK_COPIED = "Ссылка скопирована.";
export const LINK_COPY_FAILED = "Не удалось скопировать ссылку.";
const CLOSE_SETTLE_MS = 80;

export interface SiteDeps {
  readonly store: LibraryStore;
  readonly reading: ReadingController;
  readonly reader: ReaderController;
  readonly driver: ArticleWebviewDriver;
  readonly blocker: ContentBlockerController;
  readonly showToast: (text: string) => void;
  readonly openUrl: (url: string) => Promise<void>;
  readonly writeClipboard?: (text: string) => Promise<void>;
  /** Runs the callback at the next animation frame; answers its cancel. */
  readonly frame?: (callback: () => void) => () => void;
  readonly delay?: (ms: number) => Promise<void>;
  /** Tells when the stage changes size; answers the stop. */
  readonly watchSize?: (element: Element, changed: () => void) => () => void;
}

const INITIAL: SiteState = {
  siteArticleId: null,
  requestedAddress: "",
  currentAddress: "",
  safeMode: false,
  temporaryZoom: 1,
  status: "idle",
  error: "",
  reloadCounter: 0,
  externalOffer: null,
  overlayOpen: false,
  dialogOpen: false,
};

export class SiteController extends StateCell<SiteState> {
  private readonly session: ArticleBrowserSession;
  private windowOverlay = false;
  private windowDialog = false;
  private disposed = false;
  private readonly events: Array<() => void> = [];
  private readonly following: ReadonlyArray<() => void>;
  private readonly delay: (ms: number) => Promise<void>;

  constructor(private readonly deps: SiteDeps) {
    super(INITIAL);
    this.session = new ArticleBrowserSession({
      driver: deps.driver,
      want: () => this.desired(),
      loading: () => this.set({ status: "loading", error: "" }),
      ready: () => this.set({ status: "ready" }),
      failed: (error) => {
        console.error("Не удалось открыть страницу внутри _kavri", error);
        this.set({ status: "error", error: errorMessage(this.locale, error, OPEN_FAILED) });
      },
      zoomFailed: () => this.deps.showToast(this.t(ZOOM_FAILED)),
      frame: deps.frame,
      watchSize: deps.watchSize,
    });
    this.delay = deps.delay ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
    const follow = () => this.session.follow();
    // These follow the page's own stores for the page's life; the events only while the window shows.
    this.following = [
      deps.store.subscribe(follow),
      deps.reading.subscribe(follow),
      deps.reader.subscribe(follow),
      deps.blocker.subscribe(follow),
      this.subscribe(follow),
      deps.reader.onViewModeChanged((mode, opened) => this.viewModeChanged(mode, opened)),
    ];
  }

  /** Registers the browser's three events while the window shows; answers the window's going away. */
  start(): () => void {
    this.disposed = false;
    const { driver } = this.deps;
    const listen = (subscribing: Promise<Unlisten>, failure: string) =>
      this.events.push(
        holdSubscription(
          subscribing.catch((error: unknown) => {
            console.error(failure, error);
            return () => undefined;
          }),
        ),
      );
    listen(
      driver.onAddressChanged((url) => this.addressChanged(url)),
      "Не удалось отслеживать адрес встроенной страницы",
    );
    listen(
      driver.onExternalAddress((target) => void this.externalAddress(target)),
      "Не удалось подключить обработчик ссылок встроенной страницы",
    );
    listen(
      driver.onZoomRequest((action) => this.handleZoomRequest(action)),
      "Не удалось подключить управление масштабом встроенной страницы",
    );
    this.session.start();
    return () => this.dispose();
  }

  /** The window goes away: no run stays in force and the browser closes. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.session.dispose();
    for (const detach of this.events.splice(0)) detach();
  }

  /** Ends the controller for good (the page's tests make one per case). */
  destroy(): void {
    this.dispose();
    for (const stop of this.following) stop();
  }

  // What the window reads.

  private get ui(): UiSettings {
    return this.deps.store.get().ui;
  }

  private get locale(): Locale {
    return this.ui.locale;
  }

  private get theme(): "light" | "dark" {
    return this.deps.store.get().theme === "dark" ? "dark" : "light";
  }

  private t(text: string): string {
    return translate(this.locale, text);
  }

  selectedArticle(): Article | null {
    const id = this.deps.reading.get().selectedArticleId;
    if (id === null) return null;
    return this.deps.store.get().articles.find((article) => article.id === id) ?? null;
  }

  /** Site mode is showing: the SITE tab with the selected article as the site article. */
  showing(): boolean {
    const selected = this.deps.reading.get().selectedArticleId;
    return this.deps.reader.get().viewMode === "site" && selected !== null && this.get().siteArticleId === selected;
  }

  effective(): EffectiveSiteSettings {
    const article = this.selectedArticle();
    const state = this.get();
    return effectiveSiteSettings(this.ui, article?.feedId ?? "", this.theme, state.safeMode, state.temporaryZoom);
  }

  /** The address the toolbar shows: the page's own once it reported one. */
  shownAddress(): string {
    const state = this.get();
    return state.currentAddress !== "" ? state.currentAddress : state.requestedAddress;
  }

  // The stage and what covers it.

  attachStage = (element: HTMLElement | null): void => {
    if (this.session.attachStage(element)) this.session.follow();
  };

  /** What the window has open over the stage: any overlay, and whether it is a dialog or picker. */
  setOverlay(overlayOpen: boolean, dialogOpen: boolean): void {
    this.windowOverlay = overlayOpen || dialogOpen;
    this.windowDialog = dialogOpen;
    this.refreshOverlay({});
  }

  /**
   * The window's overlays and the external-link dialog together decide whether the browser hides;
   * that dialog is a dialog like the window's, so the stage says the page is paused behind it.
   */
  private refreshOverlay(change: Partial<SiteState>): void {
    const offer = change.externalOffer !== undefined ? change.externalOffer : this.get().externalOffer;
    const overlayOpen = this.windowOverlay || offer !== null;
    const dialogOpen = this.windowDialog || offer !== null;
    this.set({ ...change, overlayOpen, dialogOpen });
  }

  /** What the article browser is to be now. */
  private desired(): DesiredBrowser {
    const state = this.get();
    const effective = this.effective();
    const showing = this.showing();
    return {
      visit:
        showing && state.requestedAddress !== ""
          ? {
              address: state.requestedAddress,
              articleId: state.siteArticleId ?? "",
              safe: state.safeMode,
              reload: state.reloadCounter,
            }
          : null,
      build: {
        adBlock: effective.adBlock,
        dark: effective.dark,
        mobile: effective.mobile,
        locale: this.locale,
        theme: this.theme,
        filterGeneration: this.deps.blocker.get().filterGeneration,
      },
      audio: effective.audio,
      zoom: showing ? effective.zoom : null,
      shown: !state.overlayOpen,
    };
  }

  /** Closes the browser before maintenance work and at the close: nothing is left to act on it. */
  closeArticleBrowser = async (): Promise<void> => {
    const closing = this.session.close();
    this.resetSiteState();
    await closing;
    await this.delay(CLOSE_SETTLE_MS);
  };

  // The Site-mode operations.

  resetSiteState(): void {
    this.set({ siteArticleId: null, requestedAddress: "", currentAddress: "", safeMode: false, status: "idle", error: "" });
  }

  reloadSiteView = (): void => {
    this.set({ reloadCounter: this.get().reloadCounter + 1 });
  };

  openSiteView = (address?: string, safe = false): void => {
    const article = this.selectedArticle();
    if (!article) return;
    const target = address ?? article.url;
    this.deps.reader.showSiteMode();
    this.set({
      error: "",
      requestedAddress: target,
      currentAddress: target,
      safeMode: safe,
      siteArticleId: article.id,
      ...(safe ? { temporaryZoom: sourceChoices(this.ui, article.feedId).zoom } : {}),
    });
    if (!safe && target === article.url) this.deps.reader.rememberViewMode("site");
  };

  private viewModeChanged(mode: string, opened: Article | null): void {
    if (opened) {
      const site = mode === "site";
      this.set({
        siteArticleId: site ? opened.id : null,
        requestedAddress: site ? opened.url : "",
        currentAddress: site ? opened.url : "",
        safeMode: false,
        error: "",
      });
      return;
    }
    if (mode !== "site") this.resetSiteState();
  }

  setRememberViewModes = (on: boolean): void => {
    this.deps.store.update((state) =>
      state.ui.rememberSourceViewModes === on ? state : { ...state, ui: { ...state.ui, rememberSourceViewModes: on } },
    );
    if (!on) {
      this.resetSiteState();
      this.deps.reader.showRssView();
      return;
    }
    if (this.selectedArticle()) this.deps.reader.rememberViewMode(this.deps.reader.get().viewMode);
  };

  private updateUi(change: (ui: UiSettings) => UiSettings): void {
    this.deps.store.update((state) => {
      const ui = change(state.ui);
      return ui === state.ui ? state : { ...state, ui };
    });
  }

  stepSiteZoom = (step: number): void => {
    const state = this.get();
    if (state.safeMode) {
      this.set({ temporaryZoom: steppedZoom(state.temporaryZoom, step) });
      return;
    }
    const article = this.selectedArticle();
    if (!article) return;
    this.updateUi((ui) => setSourceZoom(ui, article.feedId, steppedZoom(sourceChoices(ui, article.feedId).zoom, step)));
  };

  resetSiteZoom = (): void => {
    if (this.get().safeMode) {
      this.set({ temporaryZoom: normalizeZoom(normalizeTextScale(this.ui.textScale)) });
      return;
    }
    const article = this.selectedArticle();
    if (article) this.updateUi((ui) => removeSourceZoom(ui, article.feedId));
  };

  handleZoomRequest = (action: ZoomRequest): void => {
    if (action === "in") this.stepSiteZoom(1);
    else if (action === "out") this.stepSiteZoom(-1);
    else if (action === "reset") this.resetSiteZoom();
  };

  private toggleRebuilding(toggle: (ui: UiSettings, sourceId: string) => UiSettings): void {
    const article = this.selectedArticle();
    if (!article) return;
    const current = this.get().currentAddress;
    if (current !== "") this.set({ requestedAddress: current });
    this.updateUi((ui) => toggle(ui, article.feedId));
  }

  toggleSiteDark = (): void => this.toggleRebuilding(toggledDark);
  toggleSiteMobile = (): void => this.toggleRebuilding(toggledMobile);
  toggleSiteAdBlock = (): void => this.toggleRebuilding(toggledAdBlock);

  toggleSiteAudio = (): void => {
    const article = this.selectedArticle();
    if (!article) return;
    this.updateUi((ui) => toggledAudio(ui, article.feedId));
    const muted = !sourceChoices(this.ui, article.feedId).audio;
    const failed = (error: unknown) => {
      console.error("Не удалось изменить звук встроенной страницы", error);
      this.deps.showToast(this.t(AUDIO_FAILED));
    };
    const { open, opening } = this.session.browsers();
    // The open browser first, then the one still opening (a failed opening has nothing to mute);
    // a failure of either ends in the notice.
    void (open ? open.setMuted(muted) : Promise.resolve())
      .then(() => opening)
      .then((opened) => opened?.setMuted(muted))
      .catch(failed);
  };

  copySiteAddress = (): void => {
    const address = this.shownAddress();
    if (address === "") return;
    const write = this.deps.writeClipboard ?? ((text: string) => navigator.clipboard.writeText(text));
    void Promise.resolve()
      .then(() => write(address))
      .then(
        () => this.deps.showToast(this.t(LINK_COPIED)),
        () => this.deps.showToast(this.t(LINK_COPY_FAILED)),
      );
  };

  // The browser's events.

  private addressChanged(payload: unknown): void {
    const address = reportedPageAddress(payload);
    if (address !== null && address !== this.get().currentAddress) this.set({ currentAddress: address });
  }

  private externalAddress(target: ArticleExternalUrl): Promise<void> {
    return followExternalAddress(target, {
      validate: (url) => this.deps.driver.validateArticleUrl(url),
      openUrl: this.deps.openUrl,
      notify: (text) => this.deps.showToast(this.t(text)),
      openInside: (url) => this.openSiteView(url),
      offer: (offer) => this.offerExternalLink(offer),
      gone: () => this.disposed,
    });
  }

  private offerExternalLink(offer: ExternalLinkOffer | null): void {
    this.refreshOverlay({ externalOffer: offer });
  }

  dropExternalLink = (): void => {
    if (this.get().externalOffer) this.offerExternalLink(null);
  };

  openExternalLink = (): void => {
    const offer = this.get().externalOffer;
    if (!offer) return;
    this.dropExternalLink();
    this.deps.openUrl(offer.url).then(
      () => this.deps.showToast(this.t(LINK_OPENED)),
      () => this.deps.showToast(this.t(LINK_OPEN_FAILED)),
    );
  };

  openLinkInside = (): void => {
    const offer = this.get().externalOffer;
    if (!offer) return;
    this.dropExternalLink();
    this.openSiteView(offer.url, true);
  };
}
