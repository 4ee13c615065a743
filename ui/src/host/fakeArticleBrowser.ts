// The host's article browser as the page's tests see it, over the in-memory host: what the last
// commands left it showing, every browser created, and the checks the host makes of addresses.

import type { FakeHost } from "./fakeHost";

export interface FakeBrowserState {
  open: boolean;
  created: number;
  url: string;
  muted: boolean;
  visible: boolean;
  zoom: number;
  bounds: { x: number; y: number; width: number; height: number } | null;
  token: string;
  mobileMode: boolean;
  darkModeScript: string | null;
  contextMenuScript: string;
  adBlock: boolean;
}

export const REFUSED_HOST = "refused.example";

/** Answers the article-browser commands on HOST and answers the browser's state. */
export function fakeArticleBrowser(host: FakeHost): FakeBrowserState {
  const state: FakeBrowserState = {
    open: false,
    created: 0,
    url: "",
    muted: false,
    visible: true,
    zoom: 1,
    bounds: null,
    token: "",
    mobileMode: false,
    darkModeScript: null,
    contextMenuScript: "",
    adBlock: false,
  };
  const needsBrowser = (work: () => void) => () => {
    if (!state.open) throw "Article webview is not available";
    work();
    return null;
  };
  host.on("create_article_webview", (args) => {
    Object.assign(state, { open: true, created: state.created + 1, url: "about:blank", muted: false, visible: true, zoom: 1 });
    state.bounds = { x: args.x as number, y: args.y as number, width: args.width as number, height: args.height as number };
    state.mobileMode = args.mobileMode === true;
    return null;
  });
  host.on("configure_article_content_blocker", (args) => {
    if (!state.open) throw "Article webview is not available";
    state.url = String(args.articleUrl);
    state.token = String(args.contextMenuToken);
    state.muted = args.muted === true;
    state.darkModeScript = (args.darkModeScript as string | null) ?? null;
    state.contextMenuScript = String(args.contextMenuScript);
    state.adBlock = args.enabled === true;
    return null;
  });
  host.on("navigate_article_webview", (args) => needsBrowser(() => (state.url = String(args.articleUrl)))());
  host.on("set_article_webview_zoom", (args) => needsBrowser(() => (state.zoom = args.zoomFactor as number))());
  host.on("set_article_webview_bounds", (args) =>
    needsBrowser(() => {
      state.bounds = { x: args.x as number, y: args.y as number, width: args.width as number, height: args.height as number };
    })(),
  );
  host.on("set_article_webview_visible", (args) => needsBrowser(() => (state.visible = args.visible === true))());
  host.on("set_article_webview_muted", (args) => needsBrowser(() => (state.muted = args.muted === true))());
  host.on(
    "focus_article_webview",
    needsBrowser(() => undefined),
  );
  host.on("close_article_webview", () => {
    state.open = false;
    return null;
  });
  host.on("validate_article_webview_url", (args) => {
    const url = new URL(String(args.articleUrl));
    if (url.hostname === REFUSED_HOST) throw "Локальные и служебные адреса не поддерживаются.";
    return url.href;
  });
  return state;
}
