// Site mode as the main window runs it: which article the site is shown for, the address asked
// for and the one the page reports, safe mode for external pages, the message on the stage, and
// the article browser kept in step with all of that. A synchronisation run starts whenever what
// the browser depends on changes; a run reuses the open browser while the seven values it was
// built with still hold (navigating it), and otherwise builds a new one. Runs carry a generation:
// only the newest may store a handle, change the status or watch the stage, so the results of
// older runs are harmless.

import type { LibraryStore } from "../library/libraryStore";
import type { Article, Locale, UiSettings } from "../library/records";
import type { ReadingController } from "../articles/readingController";
import type { ReaderController } from "../reader/readerController";
import type { ArticleExternalUrl, ZoomRequest } from "../host/hostClient";
import type { Unlisten } from "../host/api";
import { holdSubscription } from "../host/subscription";
import { StateCell } from "../library/stateCell";
import { errorMessage, translate } from "../texts/translate";
import type { ArticleBrowserHandle, ArticleWebviewDriver, StageRect } from "./articleWebviewDriver";
import type { ContentBlockerController } from "./contentBlockerClient";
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

export interface ExternalLinkOffer {
  readonly url: string;
  readonly host: string;
}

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

export const OPEN_FAILED = "Не удалось открыть страницу внутри _kavri.";
export const ZOOM_FAILED = "Не удалось изменить масштаб встроенной страницы.";
export const AUDIO_FAILED = "Не удалось изменить звук встроенной страницы.";
export const LINK_BLOCKED = "Ссылка заблокирована: адрес не прошёл проверку безопасности.";
export const SEARCH_FAILED = "Не удалось открыть поиск в браузере.";
export const LINK_OPENED = "Ссылка открыта во внешнем браузере.";
export const LINK_OPEN_FAILED = "Не удалось открыть ссылку во внешнем браузере.";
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

const browserFrame = (callback: () => void) => {
  const id = requestAnimationFrame(callback);
  return () => cancelAnimationFrame(id);
};

const watchWithObserver = (element: Element, changed: () => void) => {
  const observer = typeof ResizeObserver === "function" ? new ResizeObserver(changed) : null;
  observer?.observe(element);
  // A splitter or the window itself can move the stage without resizing it.
  window.addEventListener("resize", changed);
  return () => {
    observer?.disconnect();
    window.removeEventListener("resize", changed);
  };
};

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

interface Opening {
  readonly result: Promise<ArticleBrowserHandle | null>;
}

export class SiteController extends StateCell<SiteState> {
  private handle: ArticleBrowserHandle | null = null;
  private windowOverlay = false;
  private windowDialog = false;
  private opening: Opening | null = null;
  private generation = 0;
  private stage: HTMLElement | null = null;
  private stopWatching: () => void = () => undefined;
  private syncKey = "";
  private zoomKey = "";
  private syncQueued = false;
  private disposed = false;
  private readonly events: Array<() => void> = [];
  private readonly following: ReadonlyArray<() => void>;
  private readonly frame: (callback: () => void) => () => void;
  private readonly delay: (ms: number) => Promise<void>;

  constructor(private readonly deps: SiteDeps) {
    super(INITIAL);
    this.frame = deps.frame ?? browserFrame;
    this.delay = deps.delay ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
    const follow = () => this.follow();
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
    this.syncKey = "";
    this.follow();
    return () => this.dispose();
  }

  /** The window goes away: no run stays in force and the browser closes. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.generation += 1;
    this.stopWatching();
    for (const detach of this.events.splice(0)) detach();
    void this.closeTaken();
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
    if (this.stage === element) return;
    this.stage = element;
    this.follow();
  };

  private stageRect(): StageRect {
    const rect = this.stage!.getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
  }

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
    const before = this.get().overlayOpen;
    const offer = change.externalOffer !== undefined ? change.externalOffer : this.get().externalOffer;
    const overlayOpen = this.windowOverlay || offer !== null;
    const dialogOpen = this.windowDialog || offer !== null;
    this.set({ ...change, overlayOpen, dialogOpen });
    if (overlayOpen !== before) this.overlayChanged();
  }

  private overlayChanged(): void {
    const handle = this.handle;
    if (!handle) return;
    if (this.get().overlayOpen) {
      void handle.hide().catch(() => undefined);
      return;
    }
    this.frame(() => {
      if (this.get().overlayOpen || this.handle !== handle) return;
      void (async () => {
        if (this.stage) await handle.resize(this.stageRect());
        await handle.setMuted(!this.effective().audio);
        await handle.show();
        await handle.focus();
      })().catch(() => undefined);
    });
  }

  // Following the state: a synchronisation run for what the browser depends on, a zoom step.

  private follow(): void {
    if (this.disposed) return;
    const state = this.get();
    const effective = this.effective();
    const key = JSON.stringify([
      state.siteArticleId,
      state.safeMode,
      state.requestedAddress,
      state.reloadCounter,
      this.deps.reading.get().selectedArticleId,
      this.locale,
      this.deps.blocker.get().filterGeneration,
      effective.adBlock,
      effective.audio,
      effective.dark,
      effective.mobile,
      this.theme,
      this.stage !== null && this.showing(),
    ]);
    if (key !== this.syncKey) {
      this.syncKey = key;
      if (!this.syncQueued) {
        // Changes of one turn (a tab and its addresses) make one run.
        this.syncQueued = true;
        queueMicrotask(() => {
          this.syncQueued = false;
          if (!this.disposed) void this.syncSiteView();
        });
      }
    }
    const zoomKey = this.showing() ? `${effective.zoom}|${this.locale}` : "";
    if (zoomKey !== this.zoomKey) {
      this.zoomKey = zoomKey;
      if (zoomKey !== "") this.applyZoom(effective.zoom);
    }
  }

  private applyZoom(zoom: number): void {
    const failed = () => this.deps.showToast(this.t(ZOOM_FAILED));
    const handle = this.handle;
    if (handle) void handle.setZoom(zoom).catch(failed);
    const opening = this.opening;
    if (opening) {
      void opening.result.then(
        (opened) => {
          if (opened && opened !== handle) return opened.setZoom(zoom).catch(failed);
        },
        () => undefined,
      );
    }
  }

  /** Takes the opening and the open handle out of the state and closes what they hold. */
  private closeTaken(): Promise<void> {
    const opening = this.opening;
    const handle = this.handle;
    this.opening = null;
    this.handle = null;
    const produced = opening ? opening.result.catch(() => handle) : Promise.resolve(handle);
    return produced.then(async (result) => {
      const distinct = new Set([result, handle].filter((entry): entry is ArticleBrowserHandle => entry !== null));
      for (const entry of distinct) await entry.close().catch(() => undefined);
    });
  }

  private matches(handle: ArticleBrowserHandle, effective: EffectiveSiteSettings, hostname: string): boolean {
    return (
      handle.adBlockEnabled === effective.adBlock &&
      handle.darkModeEnabled === effective.dark &&
      handle.mobileMode === effective.mobile &&
      handle.contextMenuLocale === this.locale &&
      handle.contextMenuTheme === this.theme &&
      handle.filterGeneration === this.deps.blocker.get().filterGeneration &&
      handle.siteHostname === hostname
    );
  }

  async syncSiteView(): Promise<void> {
    const generation = ++this.generation;
    this.stopWatching();
    this.stopWatching = () => undefined;
    const state = this.get();
    const selected = this.deps.reading.get().selectedArticleId;
    const address = state.requestedAddress;
    if (selected === null || state.siteArticleId !== selected || address === "" || !this.stage || !this.showing()) {
      await this.closeTaken();
      return;
    }
    this.set({ status: "loading", error: "" });
    const inForce = () => generation === this.generation && !this.disposed;
    const before = this.opening;
    const run = (async (): Promise<ArticleBrowserHandle> => {
      let handle = this.handle;
      if (before) {
        try {
          handle = (await before.result) ?? this.handle;
        } catch {
          handle = this.handle;
        }
      }
      const effective = this.effective();
      let hostname = "";
      try {
        hostname = new URL(address).hostname;
      } catch {
        hostname = "";
      }
      if (handle && !this.matches(handle, effective, hostname)) {
        if (this.handle === handle) this.handle = null;
        await handle.close().catch(() => undefined);
        handle = null;
      }
      if (handle) {
        await handle.setMuted(!effective.audio);
        if (this.stage) await handle.resize(this.stageRect());
        await handle.navigate(address);
        return handle;
      }
      if (!this.stage) throw new Error(OPEN_FAILED);
      return this.deps.driver.openArticleBrowser(address, this.stageRect(), {
        adBlockEnabled: effective.adBlock,
        darkModeEnabled: effective.dark,
        filterGeneration: this.deps.blocker.get().filterGeneration,
        audioEnabled: effective.audio,
        mobileMode: effective.mobile,
        zoomFactor: effective.zoom,
        locale: this.locale,
        theme: this.theme,
      });
    })();
    const opening: Opening = { result: run };
    this.opening = opening;
    let handle: ArticleBrowserHandle;
    try {
      handle = await run;
    } catch (error) {
      if (this.opening === opening) this.opening = null;
      if (inForce()) {
        console.error("Не удалось открыть страницу внутри _kavri", error);
        this.set({ status: "error", error: errorMessage(this.locale, error, OPEN_FAILED) });
      }
      return;
    }
    if (this.opening === opening) this.opening = null;
    if (!inForce()) return;
    this.handle = handle;
    if (this.get().overlayOpen) {
      void handle.hide().catch(() => undefined);
    } else {
      await handle.setMuted(!this.effective().audio).catch(() => undefined);
      await handle.show().catch(() => undefined);
      await handle.focus().catch(() => undefined);
    }
    if (!inForce()) return;
    this.set({ status: "ready" });
    this.watchStage(generation, handle);
  }

  private watchStage(generation: number, handle: ArticleBrowserHandle): void {
    const stage = this.stage;
    if (!stage) return;
    let cancelFrame: (() => void) | null = null;
    const changed = () => {
      cancelFrame?.();
      cancelFrame = this.frame(() => {
        cancelFrame = null;
        if (generation !== this.generation || this.handle !== handle || !this.stage) return;
        void handle.resize(this.stageRect()).catch(() => undefined);
      });
    };
    const stop = (this.deps.watchSize ?? watchWithObserver)(stage, changed);
    this.stopWatching = () => {
      stop();
      cancelFrame?.();
      cancelFrame = null;
    };
  }

  /** Closes the browser before maintenance work and at the close: nothing is left to act on it. */
  closeArticleBrowser = async (): Promise<void> => {
    this.generation += 1;
    this.stopWatching();
    const closing = this.closeTaken();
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
    const handle = this.handle;
    const opening = this.opening;
    // The open browser first, then the one still opening (a failed opening has nothing to mute);
    // a failure of either ends in the notice.
    void (handle ? handle.setMuted(muted) : Promise.resolve())
      .then(() => opening?.result.catch(() => null))
      .then((opened) => (opened && opened !== handle ? opened.setMuted(muted) : undefined))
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
    if (typeof payload !== "string") return;
    let parsed: URL;
    try {
      parsed = new URL(payload);
    } catch {
      return;
    }
    if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return;
    if (parsed.href !== this.get().currentAddress) this.set({ currentAddress: parsed.href });
  }

  private async externalAddress(target: ArticleExternalUrl): Promise<void> {
    if (!target || typeof target.url !== "string") return;
    if (target.kind === "link" && target.sameSite === true) {
      this.openSiteView(target.url);
      return;
    }
    let checked: string;
    try {
      checked = await this.deps.driver.validateArticleUrl(target.url);
    } catch (error) {
      if (this.disposed) return;
      console.error("Ссылка встроенной страницы не прошла проверку", error);
      this.deps.showToast(this.t(LINK_BLOCKED));
      return;
    }
    if (this.disposed) return;
    if (target.kind === "search") {
      await this.deps.openUrl(checked).catch(() => {
        if (!this.disposed) this.deps.showToast(this.t(SEARCH_FAILED));
      });
      return;
    }
    this.offerExternalLink({ url: checked, host: new URL(checked).hostname });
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
