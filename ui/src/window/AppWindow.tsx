// The main component: the boot screen until the library has loaded, then the drawn desktop chrome
// (title bar, menus, toolbar, the three panes with their splitters, status bar) and the layers
// over it (theme picker, confirmation, toasts, closing overlay). It only lays these out: the
// services come made from the runtime (appRuntime.ts) through one context, what the menus and keys
// do is in actions/, what each pane shows in its own folder, what lies over the panes in the
// overlay stack.

import { useCallback, useEffect, useSyncExternalStore } from "react";
import type { AppRuntime } from "./appRuntime";
import { RuntimeContext, useRuntime } from "./runtimeContext";
import { MediaQueueContext } from "../media/mediaContext";
import { useBootState, useLibrary } from "./useStores";
import { BootScreen } from "../bootstrap/BootScreen";
import { useRootAppearance } from "../bootstrap/useRootAppearance";
import { useShowWindow } from "../host/useShowWindow";
import { useStartupLoad } from "../persistence/useStartupLoad";
import { useWriteFailureNotice } from "../persistence/writeFailureNotice";
import { useCloseFlow } from "../close/useCloseFlow";
import { currentScheme } from "../library/colorSchemes";
import { pickScheme, toggleTheme } from "../look/appearance";
import { ThemePicker } from "../look/ThemePicker";
import { useTexts } from "../texts/useTexts";
import type { Snapshot, UiSettings } from "../library/records";
import { useKeyboardActions } from "../actions/useKeyboardActions";
import { TitleBar } from "./TitleBar";
import { MenuBar } from "./MenuBar";
import { Toolbar } from "./Toolbar";
import { StatusBar } from "./StatusBar";
import { ResizeEdges } from "./ResizeEdges";
import { SectionTabs } from "./SectionTabs";
import type { SectionTab } from "./SectionTabs";
import { Workspace } from "./Workspace";
import { useNarrowLayout } from "./useNarrowLayout";
import { useReadingPanes } from "./useReadingPanes";
import { usePageDialogs } from "./usePageDialogs";
import { RenderFault } from "../feedback/RenderFault";
import { ClosingOverlay, ConfirmationDialog, ToastView } from "../feedback/FeedbackViews";
import { useDialogFocusTrap } from "../feedback/useDialogFocusTrap";
import { overlayStack } from "../feedback/overlayStack";
import { DataDialog } from "../data/DataDialog";
import { SettingsDialog } from "../settings/SettingsDialog";
import { StorageSection } from "../storage/StorageSection";
import { ExternalLinkLayer, useSiteMode } from "../site/useSiteMode";
import { useActionContext } from "./useActionContext";
import { useDataFlows } from "./useDataFlows";

export function AppWindow({ runtime }: { runtime: AppRuntime }) {
  return (
    <RuntimeContext.Provider value={runtime}>
      <MediaQueueContext.Provider value={runtime.media}>
        <WindowLayout />
      </MediaQueueContext.Provider>
    </RuntimeContext.Provider>
  );
}

function WindowLayout() {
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
  const panes = useReadingPanes(library, boot.libraryLoaded, texts, updateUi, dialogs.openers);
  const sectionTab: SectionTab = panes.state.tab;
  const currentUi = useCallback(() => runtime.store.get().ui, [runtime]);
  const workspaceWidth = useCallback(() => runtime.workspace.current?.clientWidth || window.innerWidth, [runtime]);

  const { dataState, resetState, storageState, filterLists } = useDataFlows(boot.bootFinished, ui.locale, dialogs);
  useStartupLoad(runtime.persistence, runtime.toasts);
  useWriteFailureNotice(runtime.persistence, runtime.toasts, texts);
  useShowWindow(runtime.shell);
  const { closing, startClose } = useCloseFlow(runtime, t, site.closeArticleBrowser);
  const externalLinkOpen = useSyncExternalStore(site.subscribe, () => site.get().externalOffer !== null);
  const overlays = overlayStack({
    confirmation: confirmation !== null,
    "external-link": externalLinkOpen,
    ...dialogs.openLayers,
    "add-source": panes.addSourceOpen,
    data: dataState.open,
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

  if (!boot.bootFinished) {
    return <BootScreen locale={ui.locale} />;
  }

  return (
    <main className="desktop" data-theme={theme} data-scheme={scheme} data-font={ui.fontChoice} data-runtime="desktop">
      {runtime.shell ? (
        <ResizeEdges onStartResize={(edge) => void runtime.shell?.window.startResizing(edge).catch(() => undefined)} />
      ) : null}
      <section className={`app-window${narrow ? " narrow" : ""}`} aria-label={t("Приложение _kavri")}>
        <TitleBar
          texts={texts}
          theme={theme}
          pickerOpen={pickerOpen}
          onStartDrag={() => void runtime.shell?.window.startDragging().catch(() => undefined)}
          onToggleMaximize={() => void runtime.windowControls.request("toggleMaximize")}
          onMinimize={() => void runtime.windowControls.request("minimize")}
          onClose={() => void startClose()}
          onToggleLocale={toggleLocale}
          onTogglePicker={windowMenus.togglePicker}
          onToggleTheme={() => update(toggleTheme)}
        />
        {pickerOpen ? (
          <ThemePicker
            texts={texts}
            current={scheme}
            onClose={windowMenus.closePicker}
            onPick={(id) => {
              update((state) => pickScheme(state, id));
              windowMenus.closePicker();
            }}
          />
        ) : null}
        <MenuBar
          texts={texts}
          openMenu={openMenu}
          onOpenMenu={windowMenus.openMenu}
          registry={runtime.actions}
          context={actionContext}
        />
        <Toolbar texts={texts} registry={runtime.actions} context={actionContext} extra={panes.toolbarEnd} />
        {narrow ? (
          <SectionTabs
            texts={texts}
            active={sectionTab}
            readerReady={panes.state.selectedArticleId !== null}
            onChoose={panes.setTab}
          />
        ) : null}
        <Workspace
          texts={texts}
          ui={ui}
          currentUi={currentUi}
          updateUi={updateUi}
          narrow={narrow}
          sectionTab={sectionTab}
          element={runtime.workspace}
          workspaceWidth={workspaceWidth}
          pane={panes.pane}
        />
        <StatusBar texts={texts} library={library} libraryLoaded={boot.libraryLoaded} database={storageState.location} />
      </section>
      {panes.layers}
      <RenderFault texts={texts} what={pair("Окно", "Dialog")} variant="dialog">
        {dialogs.layers(texts, library, panes.state.selectedArticleId)}
      </RenderFault>
      {dataState.open ? (
        <RenderFault texts={texts} what={t("ДАННЫЕ И ХРАНЕНИЕ")} variant="dialog">
          <DataDialog
            texts={texts}
            library={library}
            data={data}
            state={dataState}
            cache={cache}
            reset={reset}
            resetState={resetState}
          />
        </RenderFault>
      ) : null}
      {dialogs.settingsOpen ? (
        <RenderFault texts={texts} what={t("НАСТРОЙКИ")} variant="dialog">
          <SettingsDialog
            texts={texts}
            ui={ui}
            theme={theme}
            updateUi={updateUi}
            filters={{
              status: filterLists.status,
              updating: filterLists.updating,
              filterError: filterLists.filterError,
              onUpdate: filterLists.updateFiltersNow,
            }}
            setRememberViewModes={site.setRememberViewModes}
            toggleGrouping={() => reading.toggleGrouping()}
            storage={<StorageSection texts={texts} storage={storage} state={storageState} />}
            onClose={dialogs.closeSettings}
          />
        </RenderFault>
      ) : null}
      <RenderFault texts={texts} what={t("ВНЕШНЯЯ ССЫЛКА")} variant="dialog">
        <ExternalLinkLayer texts={texts} site={site} />
      </RenderFault>
      <ConfirmationDialog confirmations={runtime.confirmations} texts={texts} />
      <ToastView toasts={runtime.toasts} />
      {closing ? <ClosingOverlay texts={texts} /> : null}
    </main>
  );
}
