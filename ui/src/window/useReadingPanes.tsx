// The reading side as the window lays it out: the three panes, the toolbar's search and date
// controls, and the menus and dialog over the panes. What the menus and keys do is registered in
// actions/; the window only places what this hands it.

import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import type { AppRuntime } from "./appRuntime";
import type { SectionTab } from "./SectionTabs";
import type { Snapshot, UiSettings } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { createReadingServices } from "../articles/readingServices";
import { ArticleListPane } from "../articles/ArticleListPane";
import { createReaderServices } from "../reader/readerServices";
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
import { createSiteServices } from "../site/siteServices";
import type { SiteController } from "../site/siteController";
import { SiteView } from "../site/SiteView";
import type { DialogOpeners } from "../actions/action";

type UpdateUi = (change: (settings: UiSettings) => UiSettings) => void;

const NO_DAY_COUNTS: ReadonlyMap<string, number> = new Map();

const PANE_NAMES: Readonly<Record<SectionTab, string>> = {
  sources: "ИСТОЧНИКИ",
  feed: "Список публикаций",
  reader: "Просмотр публикации",
};

export function useReadingPanes(
  runtime: AppRuntime,
  library: Snapshot,
  libraryLoaded: boolean,
  texts: Texts,
  updateUi: UpdateUi,
  dialogs?: DialogOpeners,
) {
  const [services] = useState(() => createReadingServices(runtime));
  const { reading, refresher, stories } = services;
  const storyPlan = useStoryPlan(stories, library);
  const { t } = texts;
  const [{ reader, cache, site, blocker }] = useState(() => {
    // The cache budget closes the article browser before it clears the browsers' files.
    let site: SiteController | null = null;
    const readerServices = createReaderServices(
      runtime,
      services.reading,
      () => site?.closeArticleBrowser() ?? Promise.resolve(),
    );
    const siteServices = createSiteServices(runtime, services.reading, readerServices.reader);
    site = siteServices.site;
    return { ...readerServices, site: siteServices.site, blocker: siteServices.blocker };
  });
  const state = useSyncExternalStore(reading.subscribe, reading.getShared);
  const readerState = useSyncExternalStore(reader.subscribe, reader.get);
  useSyncExternalStore(refresher.subscribe, () => refresher.isRunning);
  useRefreshSchedule(refresher, library, libraryLoaded, runtime.clock);
  // Each library's texts are made ready for the search box while the page is otherwise idle.
  useEffect(() => prepareSearchTexts(library, runtime.clock), [library, runtime.clock]);

  // The calendar's counts go over the whole library: made only while the calendar is open, and
  // again only when the library or the kind of selection (library or subscribed feeds) changes.
  const countsSelection = isLibrarySelection(state.selection) ? state.selection : "all";
  const counts = useMemo(
    () => (state.datePopoverOpen ? dayCounts(library, countsSelection) : NO_DAY_COUNTS),
    [library, countsSelection, state.datePopoverOpen],
  );
  const attachSearch = useCallback((focus: () => void) => reading.attachSearchBox(focus), [reading]);
  const closeDate = useCallback(() => reading.closeDatePopover(), [reading]);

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
            state={state}
            hidden={hidden}
            clock={runtime.clock}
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
            state={state}
            hidden={hidden}
            clock={runtime.clock}
            storyPlan={storyPlan}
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
    reading,
    services,
    reader,
    cache,
    site,
    blocker,
    state,
    setTab: (tab: SectionTab) => reading.setTab(tab),
    pane,
    toolbarEnd: (
      <>
        <SearchBox texts={texts} value={state.search} onChange={(text) => reading.setSearch(text)} attach={attachSearch} />
        <DateFilterControl
          texts={texts}
          filter={state.dateFilter}
          open={state.datePopoverOpen}
          clock={runtime.clock}
          month={state.calendarMonth}
          dayCounts={counts}
          onToggle={() => reading.toggleDatePopover()}
          onClose={closeDate}
          onChoose={(filter) => reading.setDateFilter(filter)}
          onShiftMonth={(by) => reading.shiftCalendar(by)}
        />
      </>
    ),
    layers: (
      <>
        {state.sourceMenu ? (
          <RenderFault texts={texts} what={t("Действия с публикацией")} variant="dialog">
            <SourceMenu texts={texts} library={library} reading={reading} menu={state.sourceMenu} />
          </RenderFault>
        ) : null}
        {state.folderMenu ? (
          <RenderFault texts={texts} what={t("Управление папками")} variant="dialog">
            <FolderMenu
              texts={texts}
              library={library}
              reading={reading}
              menu={state.folderMenu}
              onOpenFolderManager={dialogs?.openFolderManager}
            />
          </RenderFault>
        ) : null}
        {state.addSource.open ? (
          <RenderFault texts={texts} what={t("ДОБАВИТЬ ИСТОЧНИК")} variant="dialog">
            <AddSourceDialog texts={texts} library={library} reading={reading} dialog={state.addSource} />
          </RenderFault>
        ) : null}
      </>
    ),
  };
}
