// Keeps the page's root in step with the appearance settings, the native window's colour with the
// page's, and (once the library has loaded) the bootstrap record with both, for the next start.

import { useLayoutEffect } from "react";
import type { ShellApi } from "../host/api";
import { desktopColor, syncBackgroundColor } from "../host/backgroundColor";
import { rootSizeVariables } from "../layout/paneLayout";
import type { Theme, UiSettings } from "../library/records";
import { applyVisualBootstrap, writeVisualBootstrap } from "./visualBootstrap";

export function useRootAppearance(shell: ShellApi | null, theme: Theme, scheme: string, ui: UiSettings, bootFinished: boolean) {
  useLayoutEffect(() => {
    const root = document.documentElement;
    applyVisualBootstrap(
      { theme, scheme, fontChoice: ui.fontChoice, systemFontFamily: ui.systemFontFamily, locale: ui.locale },
      root,
    );
    for (const [name, value] of Object.entries(rootSizeVariables(ui.textScale))) root.style.setProperty(name, value);
    void syncBackgroundColor(shell, desktopColor(root, theme));
    if (bootFinished) writeVisualBootstrap(theme, ui);
  }, [shell, theme, scheme, ui, bootFinished]);
}
