// The main component: the boot screen until the library has loaded, then the drawn desktop chrome
// (title bar, menus, toolbar, the three panes with their splitters, status bar) and the layers
// over it (theme picker, confirmation, toasts, closing overlay). It only lays these out: the
// services come made from the runtime (appRuntime.ts) through one context, what the layout draws
// from and the flows that run while it is shown in useWindowState.ts, what the menus and keys do
// in actions/, what each pane shows in its own folder, what lies over the panes in the overlay
// stack.

import type { AppRuntime } from "./appRuntime";
import { RuntimeContext } from "./runtimeContext";
import { MediaQueueContext } from "../media/mediaContext";
import { BootScreen } from "../bootstrap/BootScreen";
import { pickScheme, toggleTheme } from "../look/appearance";
import { ThemePicker } from "../look/ThemePicker";
import { TitleBar } from "./TitleBar";
import { MenuBar } from "./MenuBar";
import { Toolbar } from "./Toolbar";
import { StatusBar } from "./StatusBar";
import { ResizeEdges } from "./ResizeEdges";
import { SectionTabs } from "./SectionTabs";
import { Workspace } from "./Workspace";
import { RenderFault } from "../feedback/RenderFault";
import { ClosingOverlay, ConfirmationDialog, ToastView } from "../feedback/FeedbackViews";
import { DataDialog } from "../data/DataDialog";
import { SettingsDialog } from "../settings/SettingsDialog";
import { StorageSection } from "../storage/StorageSection";
import { ExternalLinkLayer } from "../site/useSiteMode";
import { useWindowState } from "./useWindowState";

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
  const view = useWindowState();

  if (!view.boot.bootFinished) {
    return <BootScreen locale={view.ui.locale} />;
  }

  return (
    <main
      className="desktop"
      data-theme={view.theme}
      data-scheme={view.scheme}
      data-font={view.ui.fontChoice}
      data-runtime="desktop"
    >
      {view.runtime.shell ? (
        <ResizeEdges onStartResize={(edge) => void view.runtime.shell?.window.startResizing(edge).catch(() => undefined)} />
      ) : null}
      <section className={`app-window${view.narrow ? " narrow" : ""}`} aria-label={view.t("Приложение _kavri")}>
        <TitleBar
          texts={view.texts}
          theme={view.theme}
          pickerOpen={view.pickerOpen}
          onStartDrag={() => void view.runtime.shell?.window.startDragging().catch(() => undefined)}
          onToggleMaximize={() => void view.runtime.windowControls.request("toggleMaximize")}
          onMinimize={() => void view.runtime.windowControls.request("minimize")}
          onClose={() => void view.startClose()}
          onToggleLocale={view.toggleLocale}
          onTogglePicker={view.windowMenus.togglePicker}
          onToggleTheme={() => view.update(toggleTheme)}
        />
        {view.pickerOpen ? (
          <ThemePicker
            texts={view.texts}
            current={view.scheme}
            onClose={view.windowMenus.closePicker}
            onPick={(id) => {
              view.update((state) => pickScheme(state, id));
              view.windowMenus.closePicker();
            }}
          />
        ) : null}
        <MenuBar
          texts={view.texts}
          openMenu={view.openMenu}
          onOpenMenu={view.windowMenus.openMenu}
          registry={view.runtime.actions}
          context={view.actionContext}
        />
        <Toolbar texts={view.texts} registry={view.runtime.actions} context={view.actionContext} extra={view.panes.toolbarEnd} />
        {view.narrow ? (
          <SectionTabs
            texts={view.texts}
            active={view.sectionTab}
            readerReady={view.panes.state.selectedArticleId !== null}
            onChoose={view.panes.setTab}
          />
        ) : null}
        <Workspace
          texts={view.texts}
          ui={view.ui}
          currentUi={view.currentUi}
          updateUi={view.updateUi}
          narrow={view.narrow}
          sectionTab={view.sectionTab}
          element={view.runtime.workspace}
          workspaceWidth={view.workspaceWidth}
          pane={view.panes.pane}
        />
        <StatusBar
          texts={view.texts}
          library={view.library}
          libraryLoaded={view.boot.libraryLoaded}
          database={view.storageState.location}
        />
      </section>
      {view.panes.layers}
      <RenderFault texts={view.texts} what={view.pair("Окно", "Dialog")} variant="dialog">
        {view.dialogs.layers(view.texts, view.library, view.panes.state.selectedArticleId)}
      </RenderFault>
      {view.dataOpen ? (
        <RenderFault texts={view.texts} what={view.t("ДАННЫЕ И ХРАНЕНИЕ")} variant="dialog">
          <DataDialog
            texts={view.texts}
            library={view.library}
            data={view.data}
            cache={view.cache}
            reset={view.reset}
            resetState={view.resetState}
          />
        </RenderFault>
      ) : null}
      {view.dialogs.settingsOpen ? (
        <RenderFault texts={view.texts} what={view.t("НАСТРОЙКИ")} variant="dialog">
          <SettingsDialog
            texts={view.texts}
            ui={view.ui}
            theme={view.theme}
            updateUi={view.updateUi}
            filters={{
              status: view.filterLists.status,
              updating: view.filterLists.updating,
              filterError: view.filterLists.filterError,
              onUpdate: view.filterLists.updateFiltersNow,
            }}
            setRememberViewModes={view.site.setRememberViewModes}
            toggleGrouping={() => view.reading.toggleGrouping()}
            storage={<StorageSection texts={view.texts} storage={view.storage} state={view.storageState} />}
            onClose={view.dialogs.closeSettings}
          />
        </RenderFault>
      ) : null}
      <RenderFault texts={view.texts} what={view.t("ВНЕШНЯЯ ССЫЛКА")} variant="dialog">
        <ExternalLinkLayer texts={view.texts} site={view.site} />
      </RenderFault>
      <ConfirmationDialog confirmations={view.runtime.confirmations} texts={view.texts} />
      <ToastView toasts={view.runtime.toasts} />
      {view.closing ? <ClosingOverlay texts={view.texts} /> : null}
    </main>
  );
}
