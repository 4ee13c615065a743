// The shell's page API over the WebKitGTK bridge: the program's own commands pass through as they
// are; window, web-view, event and opener requests become the host's "plugin:" page operations,
// which the host checks against the page's capability.

import type { CloseRequestedEvent, ResizeEdge, ShellApi, ShellWindow, Unlisten } from "./api";

/** What this module needs of webkitBridge.ts. */
export interface RawBridge {
  invokeRaw(command: string, args?: Record<string, unknown> | ArrayBuffer | ArrayBufferView): Promise<unknown>;
  listenRaw(event: string, handler: (payload: unknown) => void): Unlisten;
}

export const CLOSE_REQUESTED_EVENT = "kavri://close-requested";

export function createWebkitShell(bridge: RawBridge): ShellApi {
  const operation = async (name: string, args?: Record<string, unknown>): Promise<void> => {
    await bridge.invokeRaw(name, args);
  };
  const windowOperation = (name: string, args?: Record<string, unknown>) => operation(`plugin:window|${name}`, args);
  const destroy = () => windowOperation("destroy");

  const onCloseRequested = async (handler: (event: CloseRequestedEvent) => void): Promise<Unlisten> => {
    const stopListening = bridge.listenRaw(CLOSE_REQUESTED_EVENT, () => {
      let prevented = false;
      try {
        handler({ preventDefault: () => void (prevented = true) });
      } catch (error) {
        // A handler that failed has not decided to let the window go: closing it now could lose
        // what the page's close flow would have saved.
        console.error("[kavri:close] close request handler failed", error);
        return;
      }
      if (!prevented) destroy().catch((error: unknown) => console.error("[kavri:close] destroy failed", error));
    });
    try {
      await operation("plugin:event|listen", { event: CLOSE_REQUESTED_EVENT });
    } catch (error) {
      stopListening();
      throw error;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      stopListening();
      operation("plugin:event|unlisten", { event: CLOSE_REQUESTED_EVENT }).catch(() => undefined);
    };
  };

  const shellWindow: ShellWindow = {
    minimize: () => windowOperation("minimize"),
    maximize: () => windowOperation("maximize"),
    unmaximize: () => windowOperation("unmaximize"),
    isMaximized: async () => (await bridge.invokeRaw("plugin:window|is_maximized")) === true,
    show: () => windowOperation("show"),
    setFocus: () => windowOperation("set_focus"),
    setBackgroundColor: async (color: string) => {
      // Both at once, so the window and the view never show different colours for long.
      const outcomes = await Promise.allSettled([
        windowOperation("set_background_color", { color }),
        operation("plugin:webview|set_webview_background_color", { color }),
      ]);
      const failed = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === "rejected");
      if (failed) throw failed.reason;
    },
    startDragging: () => windowOperation("start_dragging"),
    startResizing: (edge: ResizeEdge) => windowOperation("start_resize_dragging", { edge }),
    onCloseRequested,
    destroy,
  };

  return {
    invoke: (command, args) => bridge.invokeRaw(command, args),
    listen: async (event, handler) => bridge.listenRaw(event, handler),
    window: shellWindow,
    opener: {
      openUrl: (url) => operation("plugin:opener|open_url", { url }),
      revealItemInDir: (path) => operation("plugin:opener|reveal_item_in_dir", { path }),
    },
  };
}
