// The main component: the boot screen until the library has loaded, then the drawn desktop chrome
// (title bar, menus, toolbar, the three panes with their splitters, status bar) and the layers
// over it (theme picker, confirmation, toasts, closing overlay). It only lays these out: what the
// menus and keys do is in actions/, what each pane shows in its own folder.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { AppRuntime } from "./appRuntime";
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
import type { ActionContext } from "../actions/action";
import type { MenuKey } from "../actions/menus";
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
import type { ReadingController } from "../articles/readingController";
import { RenderFault } from "../feedback/RenderFault";
import { ClosingOverlay, ConfirmationDialog, ToastView } from "../feedback/FeedbackViews";
import { useDialogFocusTrap } from "../feedback/useDialogFocusTrap";
import { useDataDialog } from "../data/useDataDialog";
import { DataDialog } from "../data/DataDialog";
import { backupFileName } from "../data/backupFormat";
import { SettingsDialog } from "../settings/SettingsDialog";
import { StorageSection } from "../storage/StorageSection";
import { useStorage } from "../storage/useStorage";
import { useFullReset, useResetFailureNotice } from "../storage/resetServices";
import { ExternalLinkLayer, useContentBlocker, useSiteMode } from "../site/useSiteMode";

/** After the external-link question and the confirmation: the destructive reset question. */
const DESTRUCTIVE_RANK = 30;

export function AppWindow({ runtime }: { runtime: AppRuntime }) {
  const library = useLibrary(runtime);
  const boot = useBootState(runtime);
  const ui = library.ui;
  const theme = library.theme ?? "light";
  const scheme = currentScheme(theme, ui);
  const texts = useTexts(ui.locale);
  const { t, pair } = texts;
  const narrow = useNarrowLayout();
  const [openMenu, setOpenMenu] = useState<MenuKey | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const confirmation = useSyncExternalStore(runtime.confirmations.subscribe, runtime.confirmations.current);
  const workspace = useRef<HTMLDivElement | null>(null);

  const update = useCallback((change: (state: Snapshot) => Snapshot) => runtime.store.update(change), [runtime]);
  const updateUi = useCallback(
    (change: (settings: UiSettings) => UiSettings) =>
      runtime.store.update((state) => {
        const next = change(state.ui);
        return next === state.ui ? state : { ...state, ui: next };
      }),
    [runtime],
  );
  const closeBarMenus = useCallback(() => {
    setOpenMenu(null);
    setPickerOpen(false);
  }, []);
  const readingRef = useRef<ReadingController | null>(null);
  const currentReading = useCallback(() => readingRef.current!, []);
  const dialogs = usePageDialogs(runtime, currentReading, closeBarMenus);
  const panes = useReadingPanes(runtime, library, boot.libraryLoaded, texts, updateUi, dialogs.openers);
  readingRef.current = panes.reading;
  const sectionTab: SectionTab = panes.state.tab;
  const { reading, reader, cache, site } = panes;
  const currentUi = useCallback(() => runtime.store.get().ui, [runtime]);
  const workspaceWidth = useCallback(() => workspace.current?.clientWidth || window.innerWidth, []);

  const { services: readingServices } = panes;
  const dataReading = useMemo(
    () => ({
      tokens: readingServices.tokens,
      refresher: readingServices.refresher,
      clearOlderPageLoading: () => readingServices.olderPages.clearLoading(),
      showAllArticles: () => readingServices.reading.showAllArticles(),
    }),
    [readingServices],
  );
  const { data, state: dataState } = useDataDialog(runtime, dataReading, workspaceWidth);
  const { closeArticleBrowser, setRememberViewModes } = site;
  const { reset, state: resetState } = useFullReset({
    data,
    host: runtime.client,
    persistence: runtime.persistence,
    invalidateFetches: () => {
      dataReading.tokens.invalidateFetches();
      dataReading.clearOlderPageLoading();
    },
    closeArticleBrowser,
    locale: () => runtime.store.get().ui.locale,
  });
  useResetFailureNotice(boot.bootFinished, data.showCarriedFailure);

  // The data dialog and the reset question close on Escape wherever the focus is, as the other
  // dialogs do: the question on its own before anything else, the data dialog with the rest.
  const { escapeLayers } = dialogs;
  useEffect(() => {
    if (!dataState.open) return;
    return escapeLayers.addTogether(() => {
      if (data.closeDialog()) cache.closeDialog();
    });
  }, [dataState.open, escapeLayers, data, cache]);
  useEffect(() => {
    if (!resetState.open) return;
    return escapeLayers.addFirst(DESTRUCTIVE_RANK, () => {
      reset.closeResetDialog();
      return true;
    });
  }, [resetState.open, escapeLayers, reset]);

  const storageSteps = useMemo(
    () => ({
      invalidateFetches: () => {
        readingServices.tokens.invalidateFetches();
        readingServices.olderPages.clearLoading();
      },
      closeArticleBrowser,
      writeBackupInto: (directory: string, fileName: string) => data.writeBackupInto(directory, fileName),
      backupFileName: (now: Date) => backupFileName("before-storage", now),
    }),
    [readingServices, closeArticleBrowser, data],
  );
  const { storage, state: storageState } = useStorage(runtime, storageSteps, boot.bootFinished, ui.locale);
  const filterLists = useContentBlocker(panes.blocker);
  const { refreshStatusForSettings } = filterLists;
  // Each opening asks the host for the content blocker's status once more.
  useEffect(() => {
    if (dialogs.settingsOpen) refreshStatusForSettings();
  }, [dialogs.settingsOpen, refreshStatusForSettings]);

  useStartupLoad(runtime.persistence, runtime.toasts);
  useWriteFailureNotice(runtime.persistence, runtime.toasts, texts);
  useShowWindow(runtime.shell);
  const { closing, startClose } = useCloseFlow(runtime, t, site.closeArticleBrowser);
  const dialogOpen =
    confirmation !== null ||
    dialogs.activeDialog !== "" ||
    panes.state.addSource.open ||
    dataState.open ||
    closing ||
    pickerOpen ||
    panes.state.datePopoverOpen;
  useSiteMode(site, panes.blocker, {
    overlayOpen: dialogOpen || (dialogs.addressMenuOpen && site.showing()),
    dialogOpen,
    escapeLayers: dialogs.escapeLayers,
    bootFinished: boot.bootFinished,
    locale: ui.locale,
  });
  useRootAppearance(runtime.shell, theme, scheme, ui, boot.bootFinished);
  const externalLinkOpen = useSyncExternalStore(site.subscribe, () => site.get().externalOffer !== null);
  useDialogFocusTrap(
    confirmation
      ? "confirmation"
      : externalLinkOpen
        ? "external-link"
        : dialogs.activeDialog || (panes.state.addSource.open ? "add-source" : dataState.open ? "data" : ""),
  );

  // A source or folder menu takes the place of an open menu-bar menu.
  const paneMenuOpen = panes.state.sourceMenu !== null || panes.state.folderMenu !== null;
  useEffect(() => {
    if (paneMenuOpen) setOpenMenu(null);
  }, [paneMenuOpen, panes.state.sourceMenu, panes.state.folderMenu]);

  const actionContext = useMemo<ActionContext>(
    () => ({
      texts,
      library,
      updateUi,
      startClose: () => void startClose(),
      openThemePicker: () => setPickerOpen(true),
      openDataDialog: () => {
        setOpenMenu(null);
        data.openDialog();
        cache.openDialog();
      },
      closeMenu: dialogs.pressEscape,
      workspaceWidth,
      reading,
      reader,
      cache,
      site,
      libraryLoaded: boot.libraryLoaded,
      dialogs: dialogs.openers,
    }),
    [
      texts,
      library,
      updateUi,
      startClose,
      data,
      workspaceWidth,
      reading,
      reader,
      cache,
      site,
      dialogs.pressEscape,
      dialogs.openers,
      boot.libraryLoaded,
    ],
  );
  useKeyboardActions(runtime.actions, actionContext);

  const toggleLocale = () => {
    updateUi((settings) => ({ ...settings, locale: settings.locale === "en" ? "ru" : "en" }));
    setOpenMenu(null);
    setPickerOpen(false);
  };
  const closePicker = useCallback(() => setPickerOpen(false), []);
  const openMenuAndClosePicker = useCallback((menu: MenuKey | null) => {
    setOpenMenu(menu);
    if (menu) setPickerOpen(false);
  }, []);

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
          onTogglePicker={() => {
            setPickerOpen((open) => !open);
            setOpenMenu(null);
          }}
          onToggleTheme={() => update(toggleTheme)}
        />
        {pickerOpen ? (
          <ThemePicker
            texts={texts}
            current={scheme}
            onClose={closePicker}
            onPick={(id) => {
              update((state) => pickScheme(state, id));
              setPickerOpen(false);
            }}
          />
        ) : null}
        <MenuBar
          texts={texts}
          openMenu={openMenu}
          onOpenMenu={openMenuAndClosePicker}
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
          element={workspace}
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
            setRememberViewModes={setRememberViewModes}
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
