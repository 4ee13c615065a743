// What the window's layout draws from, in one hook: the library and the texts, the panes and the
// dialogs, the data flows, and the page-wide flows that run while the window is shown (the
// write-failure notice, showing the window, the close flow, Site mode's browser, the root's
// appearance), with the overlay stack that decides which layer holds the keyboard and the
// actions' context the menus, the toolbar and the keys run in. AppWindow only lays out what this
// answers.

import { useCallback, useEffect, useSyncExternalStore } from "react";
import { useRuntime } from "./runtimeContext";
import { useBootState, useLibrary } from "./useStores";
import { useRootAppearance } from "../bootstrap/useRootAppearance";
import { useShowWindow } from "../host/useShowWindow";
import { useWriteFailureNotice } from "../persistence/writeFailureNotice";
import { useCloseFlow } from "../close/useCloseFlow";
import { currentScheme } from "../library/colorSchemes";
import { useTexts } from "../texts/useTexts";
import type { Snapshot, UiSettings } from "../library/records";
import { useKeyboardActions } from "../actions/useKeyboardActions";
import type { SectionTab } from "./SectionTabs";
import { useNarrowLayout } from "./useNarrowLayout";
import { useReadingPanes } from "./useReadingPanes";
import { usePageDialogs } from "./usePageDialogs";
import { useDialogFocusTrap } from "../feedback/useDialogFocusTrap";
import { overlayStack } from "../feedback/overlayStack";
import { useSiteMode } from "../site/useSiteMode";
import { useActionContext } from "./useActionContext";
import { useDataFlows } from "./useDataFlows";

export function useWindowState() {
  const runtime = useRuntime();
  const { reading, cache, site, blocker, data, storage, reset, windowMenus } = runtime;
  const library = useLibrary(runtime);
  const boot = useBootState(runtime);
  const ui = library.ui;
  const theme = library.theme ?? "light";
  const scheme = currentScheme(theme, ui);
  const texts = useTexts(ui.locale);
  const { t, pair } = texts;
  const narrow = useNarrowLayout();
  const { openMenu, pickerOpen } = useSyncExternalStore(windowMenus.subscribe, windowMenus.get);
  const confirmation = useSyncExternalStore(runtime.confirmations.subscribe, runtime.confirmations.current);

  const update = useCallback((change: (state: Snapshot) => Snapshot) => runtime.store.update(change), [runtime]);
  const updateUi = useCallback(
    (change: (settings: UiSettings) => UiSettings) =>
      runtime.store.update((state) => {
        const next = change(state.ui);
        return next === state.ui ? state : { ...state, ui: next };
      }),
    [runtime],
  );
  const dialogs = usePageDialogs();
  const panes = useReadingPanes(library, boot, texts, updateUi, dialogs.openers);
  const sectionTab: SectionTab = panes.state.tab;
  const currentUi = useCallback(() => runtime.store.get().ui, [runtime]);
  const workspaceWidth = useCallback(() => runtime.workspace.current?.clientWidth || window.innerWidth, [runtime]);

  const { dataOpen, resetState, storageState, filterLists } = useDataFlows(boot.bootFinished, ui.locale, dialogs);
  useWriteFailureNotice(runtime.persistence, runtime.toasts, texts);
  useShowWindow(runtime.shell);
  const { closing, startClose } = useCloseFlow(runtime, t, site.closeArticleBrowser);
  const externalLinkOpen = useSyncExternalStore(site.subscribe, () => site.get().externalOffer !== null);
  const overlays = overlayStack({
    confirmation: confirmation !== null,
    "external-link": externalLinkOpen,
    ...dialogs.openLayers,
    "add-source": panes.addSourceOpen,
    data: dataOpen,
    closing,
    picker: pickerOpen,
    "date-popover": panes.datePopoverOpen,
    "site-menu": dialogs.addressMenuOpen && site.showing(),
  });
  useSiteMode(site, blocker, {
    overlayOpen: overlays.overlayOpen,
    dialogOpen: overlays.dialogOpen,
    escapeLayers: dialogs.escapeLayers,
    bootFinished: boot.bootFinished,
    locale: ui.locale,
  });
  useRootAppearance(runtime.shell, theme, scheme, ui, boot.bootFinished);
  useDialogFocusTrap(overlays.trapped);

  // A source or folder menu takes the place of an open menu-bar menu.
  const { sourceMenu, folderMenu } = panes.menus;
  useEffect(() => {
    if (sourceMenu !== null || folderMenu !== null) windowMenus.closeMenu();
  }, [sourceMenu, folderMenu, windowMenus]);

  const actionContext = useActionContext({
    texts,
    library,
    updateUi,
    startClose,
    workspaceWidth,
    libraryLoaded: boot.libraryLoaded,
    dialogs,
  });
  useKeyboardActions(runtime.actions, actionContext);

  const toggleLocale = () => {
    updateUi((settings) => ({ ...settings, locale: settings.locale === "en" ? "ru" : "en" }));
    windowMenus.closeAll();
  };

  return {
    runtime,
    reading,
    cache,
    site,
    data,
    storage,
    reset,
    windowMenus,
    library,
    boot,
    ui,
    theme,
    scheme,
    texts,
    t,
    pair,
    narrow,
    openMenu,
    pickerOpen,
    update,
    updateUi,
    dialogs,
    panes,
    sectionTab,
    currentUi,
    workspaceWidth,
    dataOpen,
    resetState,
    storageState,
    filterLists,
    closing,
    startClose,
    actionContext,
    toggleLocale,
  };
}
