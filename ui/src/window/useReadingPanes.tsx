// The reading side as the window lays it out: the three panes, the toolbar's search and date
// controls, and the menus and dialog over the panes. What the menus and keys do is registered in
// actions/; the window only places what this hands it.

import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import { useRuntime } from "./runtimeContext";
import type { SectionTab } from "./SectionTabs";
import type { Snapshot, UiSettings } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { ArticleListPane } from "../articles/ArticleListPane";
import { ReaderPane } from "../reader/ReaderPane";
import { dayCounts } from "../articles/dayCounts";
import { isLibrarySelection } from "../articles/selection";
import { SourcesPane } from "../sources/SourcesPane";
import { SourceMenu } from "../sources/SourceMenu";
import { FolderMenu } from "../sources/FolderMenu";
import { AddSourceDialog } from "../sources/AddSourceDialog";
import { RenderFault } from "../feedback/RenderFault";
import { useRefreshSchedule } from "../refresh/useRefreshSchedule";
import { SearchBox } from "../search/SearchBox";
import { prepareSearchTexts } from "../search/searchMatch";
import { DateFilterControl } from "../search/DateFilterControl";
import { useStoryPlan } from "../stories/useStoryPlan";
import { SiteView } from "../site/SiteView";
import { afterDrawnFrame } from "../layout/afterDrawnFrame";
import type { DialogOpeners } from "../actions/action";
import type { StoryClustering } from "../stories/storyClustering";
import type { ReadingController } from "../articles/readingController";
import type { BootState } from "./useStores";

type UpdateUi = (change: (settings: UiSettings) => UiSettings) => void;

const NO_DAY_COUNTS: ReadonlyMap<string, number> = new Map();
// The longest the list's rows wait for the window's first story plan after the library is loaded.
const FIRST_PLAN_WAIT_MS = 1000;

const PANE_NAMES: Readonly<Record<SectionTab, string>> = {
  sources: "ИСТОЧНИКИ",
  feed: "Список публикаций",
  reader: "Просмотр публикации",
};

export function useReadingPanes(library: Snapshot, boot: BootState, texts: Texts, updateUi: UpdateUi, dialogs?: DialogOpeners) {
  const {
    reading,
    refresher,
    refreshSchedule,
    stories,
    storyJobs,
    reader,
    site,
    sourceMenus,
    addSource,
    datePopover,
    paneMenus,
    clock,
  } = useRuntime();
  const { libraryLoaded } = boot;
  const storiesPending = useFirstPlanWait(stories, library.ui.groupSimilar, libraryLoaded);
  const storyPlan = useStoryPlan(stories, storyJobs, library, boot.bootFinished, storiesPending);
  const { t } = texts;
  const state = useSyncExternalStore(reading.subscribe, reading.getShared);
  const menus = useSyncExternalStore(sourceMenus.subscribe, sourceMenus.get);
  const adding = useSyncExternalStore(addSource.subscribe, addSource.get);
  const popover = useSyncExternalStore(datePopover.subscribe, datePopover.get);
  const readerState = useSyncExternalStore(reader.subscribe, reader.get);
  const refreshing = useSyncExternalStore(refresher.subscribe, () => refresher.isRunning);
  useRefreshSchedule(refreshSchedule, library, libraryLoaded);
  // Each library's texts are made ready for the search box while the page is otherwise idle: not
  // while a refresh runs, whose next batch waits for the page's thread and whose drawn libraries
  // are soon replaced (a search meanwhile makes the texts it reads), and only once the list is on
  // the screen: WebKit runs the page's queued tasks ahead of its next frame, so a preparation
  // begun with the loaded library held the list's first frame back by the whole of it.
  useEffect(
    () => (refreshing || storiesPending ? undefined : afterDrawnFrame(() => prepareSearchTexts(library, clock))),
    [library, clock, refreshing, storiesPending],
  );

  // The calendar's counts go over the whole library: made only while the calendar is open, and
  // again only when the library or the kind of selection (library or subscribed feeds) changes.
  const countsSelection = isLibrarySelection(state.selection) ? state.selection : "all";
  const counts = useMemo(
    () => (popover.open ? dayCounts(library, countsSelection) : NO_DAY_COUNTS),
    [library, countsSelection, popover.open],
  );
  const attachSearch = useCallback((focus: () => void) => reading.attachSearchBox(focus), [reading]);
  const closeDate = useCallback(() => void datePopover.close(), [datePopover]);

  // Each pane fails alone: the others, the title bar and the dialogs stay usable.
  const pane = (tab: SectionTab, hidden: boolean): ReactNode => (
    <RenderFault texts={texts} what={t(PANE_NAMES[tab])} variant="pane" hidden={hidden}>
      {paneContent(tab, hidden)}
    </RenderFault>
  );
  const paneContent = (tab: SectionTab, hidden: boolean): ReactNode => {
    switch (tab) {
      case "sources":
        return (
          <SourcesPane
            texts={texts}
            library={library}
            reading={reading}
            menus={paneMenus}
            state={state}
            hidden={hidden}
            clock={clock}
            updateUi={updateUi}
            onOpenFolderManager={dialogs?.openFolderManager}
          />
        );
      case "feed":
        return (
          <ArticleListPane
            texts={texts}
            library={library}
            reading={reading}
            menus={paneMenus}
            state={state}
            hidden={hidden}
            clock={clock}
            storyPlan={storyPlan}
            storiesPending={storiesPending}
            onOpenCatalog={dialogs?.openCatalog}
          />
        );
      case "reader":
        return (
          <ReaderPane
            texts={texts}
            library={library}
            reading={reading}
            state={state}
            reader={reader}
            readerState={readerState}
            hidden={hidden}
            onSite={() => site.openSiteView()}
            siteView={(modeTabs) => (
              <SiteView
                texts={texts}
                library={library}
                reading={reading}
                state={state}
                site={site}
                hidden={hidden}
                modeTabs={modeTabs}
              />
            )}
          />
        );
    }
  };

  return {
    state,
    /** The panes' own layers that count as open dialogs over the window. */
    addSourceOpen: adding.open,
    datePopoverOpen: popover.open,
    menus,
    setTab: (tab: SectionTab) => reading.setTab(tab),
    pane,
    toolbarEnd: (
      <>
        <ReadingSearchBox texts={texts} reading={reading} attach={attachSearch} />
        <DateFilterControl
          texts={texts}
          filter={state.dateFilter}
          open={popover.open}
          clock={clock}
          month={popover.month}
          dayCounts={counts}
          onToggle={() => datePopover.toggle(state.dateFilter)}
          onClose={closeDate}
          onChoose={(filter) => {
            reading.setDateFilter(filter);
            datePopover.close();
          }}
          onShiftMonth={(by) => datePopover.shiftCalendar(by)}
        />
      </>
    ),
    layers: (
      <>
        {menus.sourceMenu ? (
          <RenderFault texts={texts} what={t("Действия с публикацией")} variant="dialog">
            <SourceMenu texts={texts} library={library} reading={reading} menus={sourceMenus} menu={menus.sourceMenu} />
          </RenderFault>
        ) : null}
        {menus.folderMenu ? (
          <RenderFault texts={texts} what={t("Управление папками")} variant="dialog">
            <FolderMenu
              texts={texts}
              library={library}
              menus={sourceMenus}
              menu={menus.folderMenu}
              onOpenFolderManager={dialogs?.openFolderManager}
            />
          </RenderFault>
        ) : null}
        {adding.open ? (
          <RenderFault texts={texts} what={t("ДОБАВИТЬ ИСТОЧНИК")} variant="dialog">
            <AddSourceDialog texts={texts} library={library} addSource={addSource} dialog={adding} />
          </RenderFault>
        ) : null}
      </>
    ),
  };
}

/** The toolbar's search box over the reading state's text, which it follows itself (the window does not draw again for it). */
function ReadingSearchBox({
  texts,
  reading,
  attach,
}: {
  readonly texts: Texts;
  readonly reading: ReadingController;
  readonly attach: (focus: () => void) => () => void;
}) {
  const value = useSyncExternalStore(reading.subscribe, reading.getSearch);
  return <SearchBox texts={texts} value={value} onChange={(text) => reading.setSearch(text)} attach={attach} />;
}

/**
 * Whether the list's rows wait for the window's first story plan: while grouping is on, the first
 * clustering job (a worker's fraction of a second once the library is loaded) is waited for, so
 * that the list is not drawn ungrouped and drawn again grouped a moment later. A first job slower
 * than FIRST_PLAN_WAIT_MS is waited for no longer; once a plan with entries is stored (a failed
 * job stores every article alone) nothing is waited for again.
 */
function useFirstPlanWait(stories: StoryClustering, grouping: boolean, libraryLoaded: boolean): boolean {
  // The job over the library before it is loaded stores a plan without entries.
  const planned = useSyncExternalStore(stories.subscribe, () => stories.storedPlan().plan.length > 0);
  const [waitedOut, setWaitedOut] = useState(false);
  const waiting = grouping && libraryLoaded && !planned && !waitedOut;
  useEffect(() => {
    if (!waiting) return;
    const timer = setTimeout(() => setWaitedOut(true), FIRST_PLAN_WAIT_MS);
    return () => clearTimeout(timer);
  }, [waiting]);
  return grouping && !planned && !waitedOut;
}
