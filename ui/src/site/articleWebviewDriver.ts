// The article browser's driver: the one place that sends the host's article-browser commands.
// Every command but focus and bounds runs on one chain, so an open, a navigation, a mute, a zoom,
// a show, a hide and a close never overlap and keep the order they were asked in. Each opened
// browser gets a handle; only the newest handle's token is active, so a replaced handle turns inert
// without cancelling anything it already sent.

import type { ArticleExternalUrl, ArticleWebviewBounds, ZoomRequest } from "../host/hostClient";
import type { Unlisten } from "../host/api";
import { buildContextMenuScript } from "./contextMenuScript";
import { buildDarkModeScript } from "./darkModeScript";

export const OUTSIDE_SHELL = "Встроенный браузер доступен только в локальном приложении.";
export const SCHEME_REFUSED = "Встроенный просмотр поддерживает только HTTP и HTTPS.";

/** The host commands the driver sends, as the host client offers them. */
export interface DriverHost {
  readonly inShell: boolean;
  createArticleWebview(bounds: ArticleWebviewBounds, mobileMode: boolean): Promise<void>;
  setArticleWebviewZoom(zoomFactor: number): Promise<void>;
  configureArticleContentBlocker(config: {
    enabled: boolean;
    articleUrl: string;
    darkModeEnabled: boolean;
    darkModeScript: string | null;
    contextMenuScript: string;
    contextMenuToken: string;
    muted: boolean;
  }): Promise<void>;
  navigateArticleWebview(articleUrl: string): Promise<void>;
  validateArticleWebviewUrl(articleUrl: string): Promise<unknown>;
  setArticleWebviewBounds(bounds: ArticleWebviewBounds): Promise<void>;
  setArticleWebviewVisible(visible: boolean): Promise<void>;
  setArticleWebviewMuted(muted: boolean): Promise<void>;
  focusArticleWebview(): Promise<void>;
  closeArticleWebview(): Promise<void>;
  onArticleUrlChanged(handler: (url: unknown) => void): Promise<Unlisten>;
  onArticleExternalUrl(handler: (target: ArticleExternalUrl) => void): Promise<Unlisten>;
  onArticleZoomRequest(handler: (request: ZoomRequest) => void): Promise<Unlisten>;
}

/** The rectangle of the stage as the page measures it (CSS pixels, from the viewport's corner). */
export interface StageRect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

// Math.round takes halves upward (2.5 gives 3, -0.5 gives -0, which max() turns into 0).
const roundHalfUp = (value: number) => Math.round(value) + 0;

export function checkArticleUrlScheme(address: string): string {
  const parsed = new URL(address);
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") throw new Error(SCHEME_REFUSED);
  return parsed.href;
}

export function roundBrowserBounds(rect: StageRect): ArticleWebviewBounds {
  return {
    x: Math.max(0, roundHalfUp(rect.left)),
    y: Math.max(0, roundHalfUp(rect.top)),
    width: Math.max(1, roundHalfUp(rect.width)),
    height: Math.max(1, roundHalfUp(rect.height)),
  };
}

export function clampBrowserZoom(zoom: unknown): number {
  if (typeof zoom !== "number" || !Number.isFinite(zoom)) return 1;
  return Math.min(3, Math.max(0.5, Math.round(zoom * 10) / 10));
}

/** 16 random bytes as 32 lowercase hexadecimal digits: the context menu's proof for the host. */
export function newContextMenuToken(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

type Token = symbol;

/** The chain of article-browser commands and the one token that may still act on the browser. */
export class ArticleBrowserGate {
  private tail: Promise<unknown> = Promise.resolve();
  private active: Token | null = null;

  runExclusive<T>(task: () => Promise<T>): Promise<T> {
    const run = this.tail.then(task, task);
    this.tail = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  }

  activate(): Token {
    this.active = Symbol("article-webview");
    return this.active;
  }

  isActive(token: Token): boolean {
    return this.active === token;
  }

  deactivate(token: Token): boolean {
    if (this.active !== token) return false;
    this.active = null;
    return true;
  }
}

export interface OpenOptions {
  readonly adBlockEnabled: boolean;
  readonly darkModeEnabled: boolean;
  readonly filterGeneration: string;
  readonly audioEnabled: boolean;
  readonly mobileMode: boolean;
  readonly zoomFactor: number;
  readonly locale: string;
  readonly theme: string;
}

export interface ArticleBrowserHandle {
  readonly adBlockEnabled: boolean;
  readonly darkModeEnabled: boolean;
  readonly filterGeneration: string;
  readonly mobileMode: boolean;
  readonly contextMenuLocale: string;
  readonly contextMenuTheme: string;
  readonly siteHostname: string;
  close(): Promise<void>;
  focus(): Promise<void>;
  hide(): Promise<void>;
  navigate(address: string): Promise<void>;
  resize(rect: StageRect): Promise<void>;
  setMuted(muted: boolean): Promise<void>;
  setZoom(zoom: number): Promise<void>;
  show(): Promise<void>;
}

export interface DriverScripts {
  contextMenu(locale: string, theme: string, token: string): string;
  darkMode(): Promise<string>;
}

const PAGE_SCRIPTS: DriverScripts = { contextMenu: buildContextMenuScript, darkMode: buildDarkModeScript };

export class ArticleWebviewDriver {
  readonly gate = new ArticleBrowserGate();

  constructor(
    private readonly host: DriverHost,
    private readonly scripts: DriverScripts = PAGE_SCRIPTS,
    private readonly newToken: () => string = newContextMenuToken,
  ) {}

  async openArticleBrowser(address: string, rect: StageRect, options: OpenOptions): Promise<ArticleBrowserHandle> {
    if (!this.host.inShell) throw new Error(OUTSIDE_SHELL);
    const articleUrl = checkArticleUrlScheme(address);
    return this.gate.runExclusive(async () => {
      const host = this.host;
      try {
        await host.createArticleWebview(roundBrowserBounds(rect), options.mobileMode);
        await host.setArticleWebviewZoom(clampBrowserZoom(options.zoomFactor));
        const darkModeScript = options.darkModeEnabled ? await this.scripts.darkMode() : null;
        const contextMenuToken = this.newToken();
        await host.configureArticleContentBlocker({
          enabled: options.adBlockEnabled,
          articleUrl,
          darkModeEnabled: options.darkModeEnabled,
          darkModeScript,
          contextMenuScript: this.scripts.contextMenu(options.locale, options.theme, contextMenuToken),
          contextMenuToken,
          muted: !options.audioEnabled,
        });
      } catch (error) {
        await host.closeArticleWebview().catch(() => undefined);
        throw error;
      }
      return this.handle(this.gate.activate(), articleUrl, options);
    });
  }

  private handle(token: Token, articleUrl: string, options: OpenOptions): ArticleBrowserHandle {
    const { gate, host } = this;
    let closed = false;
    let pending: ArticleWebviewBounds | null = null;
    let loop: Promise<void> | null = null;
    const live = () => !closed && gate.isActive(token);
    const chained = (task: () => Promise<void>) => gate.runExclusive(async () => (live() ? task() : undefined));
    const runBounds = async () => {
      while (pending && live()) {
        const bounds = pending;
        pending = null;
        await host.setArticleWebviewBounds(bounds);
      }
    };
    return {
      adBlockEnabled: options.adBlockEnabled,
      darkModeEnabled: options.darkModeEnabled,
      filterGeneration: options.filterGeneration,
      mobileMode: options.mobileMode,
      contextMenuLocale: options.locale,
      contextMenuTheme: options.theme,
      siteHostname: new URL(articleUrl).hostname,
      close: () =>
        gate.runExclusive(async () => {
          if (closed || !gate.deactivate(token)) return;
          closed = true;
          await host.setArticleWebviewMuted(true).catch(() => undefined);
          await host.closeArticleWebview();
        }),
      hide: () =>
        chained(async () => {
          await host.setArticleWebviewMuted(true);
          await host.setArticleWebviewVisible(false);
        }),
      show: () => chained(() => host.setArticleWebviewVisible(true)),
      setMuted: (muted) => chained(() => host.setArticleWebviewMuted(muted)),
      setZoom: (zoom) => chained(() => host.setArticleWebviewZoom(clampBrowserZoom(zoom))),
      navigate: (address) => chained(() => host.navigateArticleWebview(checkArticleUrlScheme(address))),
      focus: async () => {
        if (live()) await host.focusArticleWebview();
      },
      resize: (rect) => {
        if (!live()) return Promise.resolve();
        pending = roundBrowserBounds(rect);
        if (!loop) {
          loop = runBounds().finally(() => {
            loop = null;
          });
        }
        return loop;
      },
    };
  }

  async validateArticleUrl(address: string): Promise<string> {
    if (!this.host.inShell) throw new Error(OUTSIDE_SHELL);
    const checked = checkArticleUrlScheme(address);
    const answer = await this.host.validateArticleWebviewUrl(checked);
    return typeof answer === "string" ? answer : checked;
  }

  onAddressChanged(handler: (url: unknown) => void): Promise<Unlisten> {
    return this.host.onArticleUrlChanged(handler);
  }

  onExternalAddress(handler: (target: ArticleExternalUrl) => void): Promise<Unlisten> {
    return this.host.onArticleExternalUrl(handler);
  }

  onZoomRequest(handler: (request: ZoomRequest) => void): Promise<Unlisten> {
    return this.host.onArticleZoomRequest(handler);
  }
}
