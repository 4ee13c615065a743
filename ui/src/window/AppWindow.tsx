// The main component: the boot screen until the library has loaded, then the drawn desktop chrome
// (title bar, menus, toolbar, the three panes with their splitters, status bar) and the layers
// over it (theme picker, confirmation, toasts, closing overlay).

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { CSSProperties } from "react";
import type { AppRuntime } from "./appRuntime";
import { useBootState, useLibrary } from "./useStores";
import { BootScreen } from "../bootstrap/BootScreen";
import { applyVisualBootstrap, writeVisualBootstrap } from "../bootstrap/visualBootstrap";
import { detectRegion, localeForRegion } from "../bootstrap/region";
import { desktopColor, syncBackgroundColor } from "../host/backgroundColor";
import { currentScheme } from "../look/schemes";
import { pickScheme, toggleTheme } from "../look/appearance";
import { ThemePicker } from "../look/ThemePicker";
import { useTexts } from "../texts/useTexts";
import { errorMessage } from "../texts/translate";
import type { Snapshot, UiSettings } from "../library/records";
import { PANE_LIMITS } from "../library/uiSettings";
import { TitleBar } from "./TitleBar";
import { DENSITY_ENTRIES, MenuBar } from "./MenuBar";
import type { MenuEntry, MenuKey } from "./MenuBar";
import { Toolbar } from "./Toolbar";
import { StatusBar } from "./StatusBar";
import { Splitter } from "./Splitter";
import { ResizeEdges } from "./ResizeEdges";
import type { DragStart } from "./Splitter";
import {
  NARROW_LAYOUT_MAX,
  fitPanesToWidth,
  resetPanelSizes,
  resizePaneBoundary,
  rootSizeVariables,
  stepTextScale,
  workspaceSizeVariables,
} from "./paneLayout";
import type { PaneBoundary } from "./paneLayout";
import { ClosingOverlay, ConfirmationDialog, ToastView } from "../feedback/FeedbackViews";
import { trapDialogFocus } from "../feedback/dialogFocus";
import { runCloseSequence } from "../close/closeFlow";
import { holdSubscription } from "../host/subscription";
import { useReadingPanes } from "./useReadingPanes";

function useNarrowLayout(): boolean {
  const query = `(max-width: ${NARROW_LAYOUT_MAX}px)`;
  const subscribe = useCallback(
    (listener: () => void) => {
      window.addEventListener("resize", listener);
      return () => window.removeEventListener("resize", listener);
    },
    [],
  );
  return useSyncExternalStore(subscribe, () =>
    typeof window.matchMedia === "function" ? window.matchMedia(query).matches : window.innerWidth <= NARROW_LAYOUT_MAX,
  );
}

const nextFrame = () =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, 80);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });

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
  const [closing, setClosing] = useState(false);
  const confirmation = useSyncExternalStore(runtime.confirmations.subscribe, runtime.confirmations.current);
  const panes = useReadingPanes(runtime, library, boot.libraryLoaded, texts);
  const sectionTab = panes.state.tab;
  const setSectionTab = panes.setTab;
  const workspace = useRef<HTMLDivElement | null>(null);
  const closingFlag = useRef(false);

  const update = useCallback((change: (state: Snapshot) => Snapshot) => runtime.store.update(change), [runtime]);
  const updateUi = useCallback(
    (change: (settings: UiSettings) => UiSettings) =>
      runtime.store.update((state) => {
        const next = change(state.ui);
        return next === state.ui ? state : { ...state, ui: next };
      }),
    [runtime],
  );

  // The start-up load, once per page.
  useEffect(() => {
    if (runtime.persistence.bootFinished) return;
    void runtime.persistence.startupLoad().then((outcome) => {
      if (outcome.ok) return;
      // The stored language is not known yet: the failure speaks the region's language.
      const locale = localeForRegion(detectRegion());
      runtime.toasts.showToast(errorMessage(locale, outcome.error, "Не удалось открыть локальную базу данных."));
    });
  }, [runtime]);

  // The window is created hidden: it shows two frames after the first render, boot screen and all.
  useEffect(() => {
    const shell = runtime.shell;
    if (!shell) return;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        void shell.window
          .show()
          .then(() => shell.window.setFocus())
          .catch((error: unknown) => console.error("Не удалось показать главное окно", error));
      });
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [runtime]);

  const startClose = useCallback(async () => {
    if (closingFlag.current) return;
    closingFlag.current = true;
    const { client, persistence, closeHook } = runtime;
    client.armShutdownWatchdog();
    setClosing(true);
    await nextFrame();
    const result = await runCloseSequence({
      persist: () => persistence.persistNow(),
      // The article browser joins this step once Site mode exists; there is none to close yet.
      closeEmbeddedBrowser: async () => undefined,
      closeNativeWindow: () => client.exitApplication(),
      forceCloseNativeWindow: () => {
        closeHook.beginForcedClose();
        return client.forceCloseMainWindow();
      },
    });
    for (const step of result.preparation) {
      if (step.status !== "completed") console.warn(`[kavri:close] ${step.name}: ${step.status}`, step.error ?? "");
    }
    if (result.closeRequested) return;
    console.error("[kavri:close] Главное окно не удалось закрыть", { nativeClose: result.nativeClose, forceClose: result.forceClose });
    closeHook.endForcedClose();
    closingFlag.current = false;
    setClosing(false);
    runtime.toasts.showToast(t("Не удалось закрыть приложение. Повторите попытку."));
  }, [runtime, t]);

  useEffect(() => holdSubscription(runtime.closeHook.install(runtime.shell, () => void startClose())), [runtime, startClose]);

  // Keeping the page in step with the appearance, and the native window's colour with the page.
  useLayoutEffect(() => {
    const root = document.documentElement;
    applyVisualBootstrap({ theme, scheme, fontChoice: ui.fontChoice, systemFontFamily: ui.systemFontFamily, locale: ui.locale }, root);
    for (const [name, value] of Object.entries(rootSizeVariables(ui.textScale))) root.style.setProperty(name, value);
    void syncBackgroundColor(runtime.shell, desktopColor(root, theme));
    if (boot.bootFinished) writeVisualBootstrap(theme, ui);
  }, [runtime, theme, scheme, ui, boot.bootFinished]);

  // Alt+F4 closes through the close flow, whatever the hotkeys setting; Escape closes a menu.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.altKey && event.key === "F4") {
        event.preventDefault();
        void startClose();
      } else if (event.key === "Escape") {
        setOpenMenu(null);
      }
      panes.onKeyDown(event);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [startClose, panes.onKeyDown]);

  // A source or folder menu takes the place of an open menu-bar menu.
  const paneMenuOpen = panes.state.sourceMenu !== null || panes.state.folderMenu !== null;
  useEffect(() => {
    if (paneMenuOpen) setOpenMenu(null);
  }, [paneMenuOpen, panes.state.sourceMenu, panes.state.folderMenu]);

  const activeDialog = confirmation ? "confirmation" : panes.state.addSource.open ? "add-source" : "";
  useEffect(() => {
    if (activeDialog === "") return;
    const handle = trapDialogFocus(document);
    return () => handle.release();
  }, [activeDialog]);

  // Fitting the panes whenever the workspace's width changes (never in the narrow layout).
  const desktopShown = boot.bootFinished;
  useEffect(() => {
    const element = workspace.current;
    if (!desktopShown || !element) return;
    const fit = (width: number) => {
      if (width > NARROW_LAYOUT_MAX) updateUi((settings) => fitPanesToWidth(settings, width));
    };
    fit(element.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) fit(entry.contentRect.width);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [desktopShown, updateUi]);

  const workspaceWidth = () => workspace.current?.clientWidth || window.innerWidth;

  const beginDrag = useCallback(
    (boundary: PaneBoundary, x: number): DragStart | null => {
      if (!workspace.current) return null;
      const settings = runtime.store.get().ui;
      return { boundary, x, sources: settings.sourcesPaneWidth, list: settings.articlesPaneWidth, workspaceWidth: workspace.current.clientWidth };
    },
    [runtime],
  );
  const drag = useCallback(
    (start: DragStart, delta: number) =>
      updateUi((settings) =>
        resizePaneBoundary(
          { ...settings, sourcesPaneWidth: start.sources, articlesPaneWidth: start.list },
          start.boundary,
          delta,
          start.workspaceWidth,
        ),
      ),
    [updateUi],
  );
  const step = useCallback(
    (boundary: PaneBoundary, delta: number) => updateUi((settings) => resizePaneBoundary(settings, boundary, delta, workspaceWidth())),
    [updateUi],
  );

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

  const subscribedFeeds = useMemo(() => new Set(library.feeds.filter((feed) => feed.subscribed).map((feed) => feed.id)), [library.feeds]);
  const unread = useMemo(
    () => library.articles.reduce((count, article) => count + (!article.read && subscribedFeeds.has(article.feedId) ? 1 : 0), 0),
    [library.articles, subscribedFeeds],
  );

  if (!boot.bootFinished) {
    return <BootScreen locale={ui.locale} />;
  }

  const markReadLabel = panes.markReadLabel;
  const menuEntries: Record<MenuKey, MenuEntry[]> = {
    file: [
      panes.menuEntry("sources.add"),
      { label: t("Каталог источников…"), disabled: true, separatorAfter: true, run: () => undefined },
      { label: t("Данные и хранение…"), disabled: true, separatorAfter: true, run: () => undefined },
      { label: pair("Выход", "Exit"), shortcut: "Alt+F4", keepsMenu: true, run: () => void startClose() },
    ],
    view: [
      { label: pair("Оформление…", "Appearance…"), separatorAfter: true, run: () => setPickerOpen(true) },
      ...DENSITY_ENTRIES.map(([density, russian, english], index) => ({
        label: pair(russian, english),
        checked: ui.feedDensity === density,
        separatorAfter: index === DENSITY_ENTRIES.length - 1,
        run: () => panes.reading.setDensity(density),
      })),
      { label: pair("Сбросить размеры панелей", "Reset panel sizes"), run: () => updateUi((settings) => resetPanelSizes(settings, workspaceWidth())) },
    ],
    feed: [
      panes.menuEntry("feed.refresh"),
      { ...panes.menuEntry("feed.markListRead"), separatorAfter: true },
      { label: pair("Управление папками…", "Manage folders…"), disabled: true, run: () => undefined },
    ],
    help: [{ label: pair("Справка и горячие клавиши…", "Help and keyboard shortcuts…"), disabled: true, run: () => undefined }],
  };

  const workspaceStyle = workspaceSizeVariables(ui) as CSSProperties;
  const paneHidden = (tab: typeof sectionTab) => narrow && sectionTab !== tab;

  return (
    <main
      className="desktop"
      data-theme={theme}
      data-scheme={scheme}
      data-font={ui.fontChoice}
      data-runtime="desktop"
    >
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
        <MenuBar texts={texts} openMenu={openMenu} onOpenMenu={openMenuAndClosePicker} entries={menuEntries} />
        <Toolbar
          texts={texts}
          textScale={ui.textScale}
          markReadLabel={markReadLabel}
          listEmpty={panes.listEmpty}
          onAddSource={panes.toolbar.onAddSource}
          onRefresh={panes.toolbar.onRefresh}
          onMarkRead={panes.toolbar.onMarkRead}
          extra={panes.toolbar.extra}
          onStepTextScale={(direction) => updateUi((settings) => ({ ...settings, textScale: stepTextScale(settings.textScale, direction) }))}
          onResetTextScale={() => updateUi((settings) => (settings.textScale === 1 ? settings : { ...settings, textScale: 1 }))}
        />
        {narrow ? (
          <div className="section-tabs" role="group" aria-label={t("Разделы приложения")}>
            {(
              [
                ["sources", "ИСТОЧНИКИ"],
                ["feed", "ЛЕНТА"],
                ["reader", "ЧТЕНИЕ"],
              ] as const
            ).map(([tab, label]) => (
              <button
                type="button"
                key={tab}
                className={`section-tab${sectionTab === tab ? " active" : ""}`}
                aria-pressed={sectionTab === tab}
                disabled={tab === "reader" && panes.state.selectedArticleId === null}
                onClick={() => setSectionTab(tab)}
              >
                {t(label)}
              </button>
            ))}
          </div>
        ) : null}
        <div className={`workspace density-${ui.feedDensity}`} style={workspaceStyle} ref={workspace}>
          {panes.sources(paneHidden("sources"), updateUi)}
          {narrow ? null : (
            <Splitter
              boundary="sources"
              label={t("Изменить ширину панели источников")}
              min={PANE_LIMITS.sourcesPaneWidth.min}
              max={PANE_LIMITS.sourcesPaneWidth.max}
              value={ui.sourcesPaneWidth}
              beginDrag={beginDrag}
              drag={drag}
              step={step}
            />
          )}
          {panes.list(paneHidden("feed"))}
          {narrow ? null : (
            <Splitter
              boundary="articles"
              label={t("Изменить ширину списка публикаций")}
              min={PANE_LIMITS.articlesPaneWidth.min}
              max={PANE_LIMITS.articlesPaneWidth.max}
              value={ui.articlesPaneWidth}
              beginDrag={beginDrag}
              drag={drag}
              step={step}
            />
          )}
          {panes.reader(paneHidden("reader"))}
        </div>
        <StatusBar texts={texts} feeds={subscribedFeeds.size} unread={unread} database={null} />
      </section>
      {panes.layers()}
      <ConfirmationDialog confirmations={runtime.confirmations} texts={texts} />
      <ToastView toasts={runtime.toasts} />
      {closing ? <ClosingOverlay texts={texts} /> : null}
    </main>
  );
}
