// The reading side as the window lays it out: the three panes, the toolbar's search and date
// controls, the menus' reading entries, the keyboard shortcuts, and the menus and dialog over the
// panes. The window only places what this hands it.

import { useCallback, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { AppRuntime } from "./appRuntime";
import type { MenuEntry } from "./MenuBar";
import type { Snapshot, UiSettings } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { createReadingServices } from "../articles/readingServices";
import type { SectionTab } from "../articles/readingController";
import { READING_ACTIONS, shortcutAction } from "../articles/readingActions";
import type { ReadingActionContext } from "../articles/readingActions";
import { ArticleListPane } from "../articles/ArticleListPane";
import { RssView } from "../articles/RssView";
import { SourcesPane } from "../sources/SourcesPane";
import { SourceMenu } from "../sources/SourceMenu";
import { FolderMenu } from "../sources/FolderMenu";
import { AddSourceDialog } from "../refresh/AddSourceDialog";
import { useRefreshSchedule } from "../refresh/useRefreshSchedule";
import { SearchBox } from "../search/SearchBox";
import { DateFilterControl } from "../search/DateFilterControl";
import { dayCounts } from "../search/dayCounts";

type UpdateUi = (change: (settings: UiSettings) => UiSettings) => void;

export function useReadingPanes(runtime: AppRuntime, library: Snapshot, libraryLoaded: boolean, texts: Texts) {
  const [services] = useState(() => createReadingServices(runtime));
  const { reading, refresher } = services;
  const state = useSyncExternalStore(reading.subscribe, reading.get);
  useSyncExternalStore(refresher.subscribe, () => refresher.isRunning);
  useRefreshSchedule(refresher, library, libraryLoaded);
  const { t } = texts;

  const context: ReadingActionContext = { reading, library, libraryLoaded };
  const contextRef = useRef(context);
  contextRef.current = context;

  const onKeyDown = useCallback(
    (event: KeyboardEvent) => {
      const current = contextRef.current;
      if (event.key === "Escape") {
        if (!current.reading.closeMenus()) current.reading.closeAddSource();
        return;
      }
      if (!current.library.ui.hotkeysEnabled || event.defaultPrevented) return;
      const action = shortcutAction(event, current);
      if (!action) return;
      event.preventDefault();
      action.run(current);
    },
    [],
  );

  const menuEntry = (id: string): MenuEntry => {
    const action = READING_ACTIONS.find((entry) => entry.id === id)!;
    const label = id === "feed.markListRead" ? reading.markListReadLabel() : t(action.labelKey);
    return { label, shortcut: action.shortcut, disabled: !action.isEnabled(context), run: () => action.run(contextRef.current) };
  };

  const counts = useMemo(() => dayCounts(library, state.selection), [library, state.selection]);
  const listEmpty = !READING_ACTIONS.find((entry) => entry.id === "feed.markListRead")!.isEnabled(context);
  const attachSearch = useCallback((focus: () => void) => reading.attachSearchBox(focus), [reading]);
  const closeDate = useCallback(() => reading.closeDatePopover(), [reading]);

  return {
    reading,
    state,
    setTab: (tab: SectionTab) => reading.setTab(tab),
    onKeyDown,
    markReadLabel: reading.markListReadLabel(),
    listEmpty,
    menuEntry,
    toolbar: {
      onAddSource: () => reading.openAddSource(),
      onRefresh: libraryLoaded ? () => reading.refreshAll() : undefined,
      onMarkRead: () => reading.markListRead(),
      extra: (
        <>
          <SearchBox texts={texts} value={state.search} onChange={(text) => reading.setSearch(text)} attach={attachSearch} />
          <DateFilterControl
            texts={texts}
            filter={state.dateFilter}
            open={state.datePopoverOpen}
            month={state.calendarMonth}
            dayCounts={counts}
            onToggle={() => reading.toggleDatePopover()}
            onClose={closeDate}
            onChoose={(filter) => reading.setDateFilter(filter)}
            onShiftMonth={(by) => reading.shiftCalendar(by)}
          />
        </>
      ),
    },
    sources: (hidden: boolean, updateUi: UpdateUi) => (
      <SourcesPane texts={texts} library={library} reading={reading} state={state} hidden={hidden} updateUi={updateUi} />
    ),
    list: (hidden: boolean) => <ArticleListPane texts={texts} library={library} reading={reading} state={state} hidden={hidden} />,
    reader: (hidden: boolean) => <RssView texts={texts} library={library} reading={reading} state={state} hidden={hidden} />,
    layers: () => (
      <>
        {state.sourceMenu ? <SourceMenu texts={texts} library={library} reading={reading} menu={state.sourceMenu} /> : null}
        {state.folderMenu ? <FolderMenu texts={texts} library={library} reading={reading} menu={state.folderMenu} /> : null}
        {state.addSource.open ? <AddSourceDialog texts={texts} library={library} reading={reading} dialog={state.addSource} /> : null}
      </>
    ),
  };
}
