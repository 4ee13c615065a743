// The left pane: the fixed selections, the library, the folders and the subscribed sources.

import { memo, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Feed, Snapshot } from "../library/records";
import { sortFolders } from "../library/folders";
import type { Texts } from "../texts/useTexts";
import { SourceGlyph } from "../media/MediaImage";
import type { ReadingController, SharedReadingState } from "../articles/readingController";
import { feedSelection, folderCounts, folderSelection, selectionCounts, sinceUpdated } from "../articles/selection";
import { sectionLimits, setSectionHeight } from "./sectionHeights";
import type { SectionKey } from "./sectionHeights";
import { underButton } from "../articles/menuPosition";
import { SectionSplitter } from "./SectionSplitter";
import type { SourcesPaneMenus } from "./sourceMenus";
import { useShownRows } from "./shownRows";
import "./sources.css";
import "./sourceMenus.css";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export interface SourcesPaneProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly reading: ReadingController;
  readonly menus: SourcesPaneMenus;
  readonly state: SharedReadingState;
  /** The page's clock: the counts of today's articles are told by it. */
  readonly clock: Clock;
  readonly hidden: boolean;
  readonly onOpenFolderManager?: (folderId: string) => void;
  readonly updateUi: (change: (settings: Snapshot["ui"]) => Snapshot["ui"]) => void;
}

interface RowProps {
  readonly glyph: string;
  readonly label: string;
  readonly count: number;
  readonly selected: boolean;
  readonly onSelect: () => void;
}

function SelectionRow({ glyph, label, count, selected, onSelect }: RowProps) {
  return (
    <button
      type="button"
      className={`source-row selection-row${selected ? " selected" : ""}`}
      aria-pressed={selected}
      onClick={onSelect}
    >
      <span className="selection-glyph" aria-hidden="true">
        {glyph}
      </span>
      <span className="source-row-name">{label}</span>
      <span className="source-row-count">{count}</span>
    </button>
  );
}

interface FeedRowProps {
  readonly feed: Feed;
  readonly selected: boolean;
  /** How long ago the feed was last fetched; empty while it shows its error. */
  readonly since: string;
  readonly t: Texts["t"];
  readonly reading: ReadingController;
  readonly menus: SourcesPaneMenus;
  /** Watches the row while it is drawn, so that its glyph blinks only while the row is in sight. */
  readonly watch: (row: Element | null) => (() => void) | undefined;
}

/**
 * One subscribed source. Drawn again only when its own props change: a refresh replaces the
 * records of the few feeds of each merge, and redrawing all of a long list for them held the page.
 */
const FeedRow = memo(function FeedRow({ feed, selected, since, t, reading, menus, watch }: FeedRowProps) {
  const key = feedSelection(feed.id);
  return (
    <div className="source-row-wrap" ref={watch}>
      <button
        type="button"
        className={`source-row feed-row${selected ? " selected" : ""}`}
        aria-pressed={selected}
        onClick={() => reading.selectSource(key)}
        onContextMenu={(event) => {
          event.preventDefault();
          menus.openSourceMenu(feed.id, event.clientX, event.clientY);
        }}
      >
        <SourceGlyph
          icon={feed.icon}
          color={feed.color}
          faviconUrl={feed.useFavicon ? feed.faviconUrl : ""}
          refreshing={feed.status === "refreshing"}
          className={`status-${feed.status}`}
        />
        <span className="feed-row-text">
          <span className="source-row-name">{feed.name}</span>
          <span className={`feed-row-status${feed.status === "error" ? " error" : ""}`}>
            {feed.status === "error" ? t("ошибка обновления") : since}
          </span>
        </span>
      </button>
      <button
        type="button"
        className="row-options"
        aria-label={t("Действия с источником {name}", { name: feed.name })}
        title={t("Действия с источником")}
        onClick={(event) => {
          const at = underButton(event.currentTarget.getBoundingClientRect(), 288);
          menus.openSourceMenu(feed.id, at.x, at.y);
        }}
      >
        ⋮
      </button>
    </div>
  );
});

const SPLITTER_LABELS: Readonly<Record<SectionKey, string>> = {
  sidebarFeedHeight: "Изменить высоту раздела Моя лента",
  sidebarLibraryHeight: "Изменить высоту раздела Библиотека",
  sidebarFoldersHeight: "Изменить высоту раздела Папки",
};

/** Passed over when its props are the same, as in the second draw a deferred value of the window makes. */
export const SourcesPane = memo(function SourcesPane({
  texts,
  library,
  reading,
  menus,
  state,
  clock,
  hidden,
  onOpenFolderManager,
  updateUi,
}: SourcesPaneProps) {
  const { t } = texts;
  const pane = useRef<HTMLElement | null>(null);
  const shownRows = useShownRows();
  const [paneHeight, setPaneHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = pane.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setPaneHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const now = currentDate(clock);
  // Counted over the library's records only: a change of its settings alone (the last backup's
  // time, the theme) counts nothing again.
  const { folders: libraryFolders, feeds: libraryFeeds, articles } = library;
  const records = useMemo(
    () => ({ folders: libraryFolders, feeds: libraryFeeds, articles }),
    [libraryFolders, libraryFeeds, articles],
  );
  const counts = useMemo(() => selectionCounts(records, currentDate(clock)), [records, clock]);
  const perFolder = useMemo(() => folderCounts(records), [records]);
  const folders = useMemo(() => sortFolders(library.folders), [library.folders]);
  const feeds = library.feeds.filter((feed) => feed.subscribed);
  const ui = library.ui;
  const selection = state.selection;

  const splitter = (key: SectionKey) => {
    const { min, max } = sectionLimits(ui, key, paneHeight);
    return (
      <SectionSplitter
        label={t(SPLITTER_LABELS[key])}
        min={min}
        max={max}
        value={ui[key]}
        onResize={(height) => updateUi((settings) => setSectionHeight(settings, key, height, paneHeight))}
      />
    );
  };

  return (
    <aside className="sources-pane pane" hidden={hidden} ref={pane} aria-label={t("ИСТОЧНИКИ")}>
      <section className="sidebar-section" style={{ height: ui.sidebarFeedHeight }}>
        <h2 className="sidebar-caption">{t("МОЯ ЛЕНТА")}</h2>
        <SelectionRow
          glyph="▣"
          label={t("Все публикации")}
          count={counts.all}
          selected={selection === "all"}
          onSelect={() => reading.selectSource("all")}
        />
        <SelectionRow
          glyph="□"
          label={t("Сегодня")}
          count={counts.today}
          selected={selection === "today"}
          onSelect={() => reading.selectSource("today")}
        />
        <SelectionRow
          glyph="✦"
          label={t("Непрочитанное")}
          count={counts.unread}
          selected={selection === "unread"}
          onSelect={() => reading.selectSource("unread")}
        />
      </section>
      {splitter("sidebarFeedHeight")}
      <section className="sidebar-section" style={{ height: ui.sidebarLibraryHeight }}>
        <h2 className="sidebar-caption">{t("БИБЛИОТЕКА")}</h2>
        <SelectionRow
          glyph="★"
          label={t("Избранное")}
          count={counts.favorites}
          selected={selection === "favorites"}
          onSelect={() => reading.selectSource("favorites")}
        />
        <SelectionRow
          glyph="◷"
          label={t("Прочитать позже")}
          count={counts.readLater}
          selected={selection === "read-later"}
          onSelect={() => reading.selectSource("read-later")}
        />
      </section>
      {splitter("sidebarLibraryHeight")}
      <section className="sidebar-section" style={{ height: ui.sidebarFoldersHeight }}>
        <h2 className="sidebar-caption">
          <span>{t("ПАПКИ")}</span>
          <button
            type="button"
            className="caption-action"
            title={t("Управление папками")}
            aria-label={t("Управление папками")}
            disabled={!onOpenFolderManager}
            onClick={() => onOpenFolderManager?.("")}
          >
            ⋯
          </button>
        </h2>
        {folders.length === 0 ? <p className="sidebar-note">{t("папок пока нет")}</p> : null}
        {folders.map((folder) => {
          const key = folderSelection(folder.id);
          const openMenu = (x: number, y: number) => menus.openFolderMenu(folder.id, x, y);
          return (
            <div className="source-row-wrap" key={folder.id}>
              <button
                type="button"
                className={`source-row folder-row${selection === key ? " selected" : ""}`}
                aria-pressed={selection === key}
                onClick={() => reading.selectSource(key)}
                onContextMenu={(event) => {
                  event.preventDefault();
                  openMenu(event.clientX, event.clientY);
                }}
              >
                <span className="selection-glyph" aria-hidden="true">
                  ▰
                </span>
                <span className="source-row-name">{folder.name}</span>
                <span className="source-row-count">{perFolder.get(folder.id)?.unread ?? 0}</span>
              </button>
              <button
                type="button"
                className="row-options"
                aria-label={t("Действия с папкой {name}", { name: folder.name })}
                onClick={(event) => {
                  const at = underButton(event.currentTarget.getBoundingClientRect(), 250);
                  openMenu(at.x, at.y);
                }}
              >
                ⋯
              </button>
            </div>
          );
        })}
      </section>
      {splitter("sidebarFoldersHeight")}
      <section className="sidebar-section sidebar-sources">
        <h2 className="sidebar-caption">
          <span>{t("ИСТОЧНИКИ")}</span>
          <span className="source-row-count">{feeds.length}</span>
        </h2>
        {feeds.length === 0 ? (
          <button type="button" className="add-first" onClick={() => menus.openAddSource()}>
            <span aria-hidden="true">＋</span> {t("ДОБАВИТЬ ПЕРВЫЙ")}
          </button>
        ) : null}
        {feeds.map((feed) => {
          const key = feedSelection(feed.id);
          return (
            <FeedRow
              key={feed.id}
              feed={feed}
              selected={selection === key}
              since={feed.status === "error" ? "" : sinceUpdated(feed.lastUpdated, now.getTime(), texts.locale)}
              t={t}
              reading={reading}
              menus={menus}
              watch={shownRows.watch}
            />
          );
        })}
      </section>
    </aside>
  );
});
