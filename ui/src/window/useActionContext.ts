// What the actions of the menus, the toolbar and the keys may read and do, as the window supplies
// it on every render.

import { useMemo } from "react";
import type { ActionContext, DialogOpeners } from "../actions/action";
import type { Snapshot, UiSettings } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { useRuntime } from "./runtimeContext";

export interface WindowActionParts {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly updateUi: (change: (settings: UiSettings) => UiSettings) => void;
  readonly startClose: () => Promise<void>;
  readonly workspaceWidth: () => number;
  readonly libraryLoaded: boolean;
  readonly dialogs: { readonly pressEscape: () => void; readonly openers: DialogOpeners };
}

export function useActionContext(parts: WindowActionParts): ActionContext {
  const { reading, reader, cache, site, data, windowMenus } = useRuntime();
  const { texts, library, updateUi, startClose, workspaceWidth, libraryLoaded } = parts;
  const { pressEscape, openers } = parts.dialogs;
  return useMemo<ActionContext>(
    () => ({
      texts,
      library,
      updateUi,
      startClose: () => void startClose(),
      openThemePicker: windowMenus.openPicker,
      openDataDialog: () => {
        windowMenus.closeMenu();
        data.openDialog();
        cache.openDialog();
      },
      closeMenu: pressEscape,
      workspaceWidth,
      reading,
      reader,
      cache,
      site,
      libraryLoaded: libraryLoaded,
      dialogs: openers,
    }),
    [
      texts,
      library,
      updateUi,
      startClose,
      windowMenus,
      data,
      workspaceWidth,
      reading,
      reader,
      cache,
      site,
      pressEscape,
      openers,
      libraryLoaded,
    ],
  );
}
