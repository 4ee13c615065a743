// The article browser kept in step with one wanted value: what is to be visited (or nothing),
// what the browser is built with, its sound and zoom, whether the stage is covered, and the stage
// it lies over. A synchronisation run starts whenever the wanted value changes; a run reuses the
// open browser while what it was built with still holds (navigating it), and otherwise builds a
// new one. Runs carry a generation: only the newest may store a handle, report or watch the stage,
// so the results of older runs are harmless.

import type { ArticleBrowserHandle, ArticleWebviewDriver, StageRect } from "./articleWebviewDriver";

/** What a browser is built with: another value of any of these needs a new browser. */
export interface BrowserBuild {
  readonly adBlock: boolean;
  readonly dark: boolean;
  readonly mobile: boolean;
  readonly locale: string;
  readonly theme: "light" | "dark";
  readonly filterGeneration: string;
}

/** One visit: the same address for another article, in safe mode or reloaded is visited again. */
export interface BrowserVisit {
  readonly address: string;
  readonly articleId: string;
  readonly safe: boolean;
  readonly reload: number;
}

export interface DesiredBrowser {
  /** What the browser is to show; null closes it. */
  readonly visit: BrowserVisit | null;
  readonly build: BrowserBuild;
  readonly audio: boolean;
  /** The zoom while Site mode shows, with or without a browser yet; null otherwise. */
  readonly zoom: number | null;
  /** Nothing covers the stage: a covered browser is hidden meanwhile. */
  readonly shown: boolean;
}

export interface BrowserSessionDeps {
  readonly driver: Pick<ArticleWebviewDriver, "openArticleBrowser">;
  /** The wanted value as it is now; read again after every wait of a run. */
  readonly want: () => DesiredBrowser;
  readonly loading: () => void;
  readonly ready: () => void;
  readonly failed: (error: unknown) => void;
  readonly zoomFailed: () => void;
  /** Runs the callback at the next animation frame; answers its cancel. */
  readonly frame?: (callback: () => void) => () => void;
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

/** The browser open now, and the one still opening (once open, when it is another). */
interface Browsers {
  readonly open: ArticleBrowserHandle | null;
  readonly opening: Promise<ArticleBrowserHandle | null>;
}

interface Opening {
  readonly result: Promise<ArticleBrowserHandle | null>;
}

export const OPEN_FAILED = "Не удалось открыть страницу внутри _kavri.";

function hostnameOf(address: string): string {
  try {
    return new URL(address).hostname;
  } catch {
    return "";
  }
}

function builtWith(handle: ArticleBrowserHandle, build: BrowserBuild, hostname: string): boolean {
  return (
    handle.adBlockEnabled === build.adBlock &&
    handle.darkModeEnabled === build.dark &&
    handle.mobileMode === build.mobile &&
    handle.contextMenuLocale === build.locale &&
    handle.contextMenuTheme === build.theme &&
    handle.filterGeneration === build.filterGeneration &&
    handle.siteHostname === hostname
  );
}

/** What a change of needs a new run: the visit with all it is built with, or no visit at all. */
function syncKey(want: DesiredBrowser, staged: boolean): string {
  return want.visit === null ? "" : JSON.stringify([want.visit, want.build, want.audio, staged]);
}

export class ArticleBrowserSession {
  private handle: ArticleBrowserHandle | null = null;
  private opening: Opening | null = null;
  private generation = 0;
  private stage: HTMLElement | null = null;
  private stopWatching: () => void = () => undefined;
  private syncKey = "";
  private zoomKey = "";
  private shown = true;
  private syncQueued = false;
  private active = true;
  private readonly frame: (callback: () => void) => () => void;
  private readonly watchSize: (element: Element, changed: () => void) => () => void;

  constructor(private readonly deps: BrowserSessionDeps) {
    this.frame = deps.frame ?? browserFrame;
    this.watchSize = deps.watchSize ?? watchWithObserver;
  }

  /** The window shows: runs follow the wanted value from here on. */
  start(): void {
    this.active = true;
    this.syncKey = "";
    this.follow();
  }

  /** The window goes away: no run stays in force and the browser closes. */
  dispose(): void {
    if (!this.active) return;
    this.active = false;
    this.generation += 1;
    this.stopWatching();
    void this.closeTaken();
  }

  /** Closes the browser at once, whatever is wanted; answers once it is closed. */
  close(): Promise<void> {
    this.generation += 1;
    this.stopWatching();
    return this.closeTaken();
  }

  /** Answers whether the stage changed. */
  attachStage(element: HTMLElement | null): boolean {
    if (this.stage === element) return false;
    this.stage = element;
    return true;
  }

  /** The wanted value may have changed: a run, a zoom step, hiding or showing as it needs. */
  follow(): void {
    const want = this.deps.want();
    const shown = want.shown;
    if (shown !== this.shown) {
      this.shown = shown;
      this.coveredChanged();
    }
    if (!this.active) return;
    const key = syncKey(want, this.stage !== null);
    if (key !== this.syncKey) {
      this.syncKey = key;
      if (!this.syncQueued) {
        // Changes of one turn (a tab and its addresses) make one run.
        this.syncQueued = true;
        queueMicrotask(() => {
          this.syncQueued = false;
          if (this.active) void this.sync();
        });
      }
    }
    const zoomKey = want.zoom === null ? "" : `${want.zoom}|${want.build.locale}`;
    if (zoomKey !== this.zoomKey) {
      this.zoomKey = zoomKey;
      if (want.zoom !== null) this.applyZoom(want.zoom);
    }
  }

  /** For each browser, the open one at once and the opening one once it has opened. */
  browsers(): Browsers {
    const open = this.handle;
    const opening = this.opening;
    return {
      open,
      opening: opening
        ? opening.result.then(
            (opened) => (opened && opened !== open ? opened : null),
            () => null,
          )
        : Promise.resolve(null),
    };
  }

  private stageRect(): StageRect {
    const rect = this.stage!.getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
  }

  private coveredChanged(): void {
    const handle = this.handle;
    if (!handle) return;
    if (!this.shown) {
      void handle.hide().catch(() => undefined);
      return;
    }
    this.frame(() => {
      if (!this.shown || this.handle !== handle) return;
      void (async () => {
        if (this.stage) await handle.resize(this.stageRect());
        await handle.setMuted(!this.deps.want().audio);
        await handle.show();
        await handle.focus();
      })().catch(() => undefined);
    });
  }

  private applyZoom(zoom: number): void {
    const failed = () => this.deps.zoomFailed();
    const { open, opening } = this.browsers();
    if (open) void open.setZoom(zoom).catch(failed);
    void opening.then((opened) => opened?.setZoom(zoom).catch(failed));
  }

  /** Takes the opening and the open handle out of the session and closes what they hold. */
  private closeTaken(): Promise<void> {
    const { open, opening } = this.browsers();
    this.opening = null;
    this.handle = null;
    return opening.then(async (opened) => {
      for (const entry of [opened, open]) await entry?.close().catch(() => undefined);
    });
  }

  private async sync(): Promise<void> {
    const generation = ++this.generation;
    this.stopWatching();
    this.stopWatching = () => undefined;
    const visit = this.deps.want().visit;
    if (visit === null || visit.address === "" || !this.stage) {
      await this.closeTaken();
      return;
    }
    this.deps.loading();
    const inForce = () => generation === this.generation && this.active;
    const before = this.opening;
    const address = visit.address;
    const run = (async (): Promise<ArticleBrowserHandle> => {
      let handle = this.handle;
      if (before) {
        try {
          handle = (await before.result) ?? this.handle;
        } catch {
          handle = this.handle;
        }
      }
      const want = this.deps.want();
      if (handle && !builtWith(handle, want.build, hostnameOf(address))) {
        if (this.handle === handle) this.handle = null;
        await handle.close().catch(() => undefined);
        handle = null;
      }
      if (handle) {
        await handle.setMuted(!want.audio);
        if (this.stage) await handle.resize(this.stageRect());
        await handle.navigate(address);
        return handle;
      }
      if (!this.stage) throw new Error(OPEN_FAILED);
      return this.deps.driver.openArticleBrowser(address, this.stageRect(), {
        adBlockEnabled: want.build.adBlock,
        darkModeEnabled: want.build.dark,
        filterGeneration: want.build.filterGeneration,
        audioEnabled: want.audio,
        mobileMode: want.build.mobile,
        zoomFactor: want.zoom ?? 1,
        locale: want.build.locale,
        theme: want.build.theme,
      });
    })();
    const opening: Opening = { result: run };
    this.opening = opening;
    let handle: ArticleBrowserHandle;
    try {
      handle = await run;
    } catch (error) {
      if (this.opening === opening) this.opening = null;
      if (inForce()) this.deps.failed(error);
      return;
    }
    if (this.opening === opening) this.opening = null;
    if (!inForce()) return;
    this.handle = handle;
    if (!this.shown) {
      void handle.hide().catch(() => undefined);
    } else {
      await handle.setMuted(!this.deps.want().audio).catch(() => undefined);
      await handle.show().catch(() => undefined);
      await handle.focus().catch(() => undefined);
    }
    if (!inForce()) return;
    this.deps.ready();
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
    const stop = this.watchSize(stage, changed);
    this.stopWatching = () => {
      stop();
      cancelFrame?.();
      cancelFrame = null;
    };
  }
}
