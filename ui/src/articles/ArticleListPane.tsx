// The middle pane: the list header, the active filters, the empty states and the article cards.
// Only the rows in and near the visible part are in the page, through @tanstack/react-virtual,
// which measures each row as drawn (card heights differ by density and title length).

import {
  useCallback,
  useDeferredValue,
  useEffect,
  useLayoutEffect,
  useMemo,
  useReducer,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import { flushSync } from "react-dom";
import { measureElement, useVirtualizer } from "@tanstack/react-virtual";
import type { Virtualizer } from "@tanstack/react-virtual";
import type { FeedDensity, Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { dateFilterLabel } from "../search/dateFilter";
import { selectionTitle, isLibrarySelection } from "./selection";
import type { ReadingController, SharedReadingState } from "./readingController";
import { entryRows, keptDayIndex, keptUnreadCount, prepareDateFormats, viewKey } from "./listView";
import type { ListRow } from "./listView";
import { afterDrawnFrame } from "../layout/afterDrawnFrame";
import { keptEntryList } from "../stories/storyEntries";
import type { StoryPlan } from "../stories/storyPlan";
import { StoryClusterCard } from "./StoryClusterCard";
import { ArticleCard } from "./ArticleCard";
import type { ArticleMenus } from "./articleMenus";
import { FirstRun } from "./FirstRun";
import { TypicalSizes } from "./typicalSizes";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";
import "./articles.css";
import "./rssView.css";

export interface ArticleListPaneProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly reading: ReadingController;
  readonly state: SharedReadingState;
  readonly hidden: boolean;
  /** The window's menus and add-source dialog; a list drawn alone opens none. */
  readonly menus?: ArticleMenus;
  /** The page's clock: "today" and the cards' times are told by it. */
  readonly clock: Clock;
  readonly onOpenCatalog?: () => void;
  /** The story plan while grouping is on; without one every article stands alone. */
  readonly storyPlan?: StoryPlan | null;
  /** The window's first story plan is on its way: the rows wait for it rather than being drawn twice. */
  readonly storiesPending?: boolean;
}

const DENSITIES: ReadonlyArray<[FeedDensity, string]> = [
  ["comfortable", "ОБЫЧНЫЙ"],
  ["compact", "КОМПАКТ"],
  ["ultra", "МИНИ"],
];
const ESTIMATES: Readonly<Record<FeedDensity, number>> = { comfortable: 118, compact: 76, ultra: 60 };
// Rows drawn beyond each end of the list's visible part, ready for scrolling; none in the first
// frame of a letter typed.
const OVERSCAN = 6;
const TYPED_OVERSCAN = 0;
// The end marker counts as reached this far below the list's bottom edge.
const LOAD_MORE_MARGIN = "0px 0px 320px 0px";
const IDLE_OLDER = { loadingKey: null, retryTick: 0 } as const;
const idleOlder = () => IDLE_OLDER;
const noSubscription = () => () => undefined;
const NO_MENUS: ArticleMenus = { openSourceMenu: () => undefined, openAddSource: () => undefined };

export function ArticleListPane({
  texts,
  library,
  reading,
  state,
  hidden,
  menus = NO_MENUS,
  clock,
  onOpenCatalog,
  storyPlan = null,
  storiesPending = false,
}: ArticleListPaneProps) {
  const { t } = texts;
  const ui = library.ui;
  // The list's own place and the search text, read here: growing the list, putting its place back
  // or a letter typed draws this pane alone.
  const place = useSyncExternalStore(reading.subscribe, reading.get);
  const search = place.search;
  // A new library (a refresh's merge) may lag a frame behind the rest of the window; a search text
  // is listed at once: each letter searches what the letters before it found, in the time a bare
  // scan of the library's texts takes, and a deferred list would wait a frame and a scheduler task
  // more before it is drawn.
  const deferredLibrary = useDeferredValue(library);
  const dayStamp = currentDate(clock).toDateString();
  // One "now" per list and day, so that the cards' props stay equal between scroll steps.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- a new library or day is when the time is read again
  const now = useMemo(() => currentDate(clock), [clock, library, dayStamp]);
  // The date forms of older days are made once the list's rows are on the screen, not before the
  // frame that shows them.
  useEffect(
    () =>
      storiesPending
        ? undefined
        : afterDrawnFrame(() => {
            prepareDateFormats(texts.locale);
            return () => undefined;
          }),
    [texts.locale, storiesPending],
  );
  // The texts record is made anew on each render; its functions change only with the language.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the record is kept while its functions stay the same
  const cardTexts = useMemo(() => texts, [texts.t, texts.pair, texts.locale]);
  const articles = useMemo(
    () =>
      reading.listedArticlesOf(
        deferredLibrary,
        { selection: state.selection, search, dateFilter: state.dateFilter },
        currentDate(clock),
      ),
    // The day is part of the test ("today"), so a new day recomputes the list.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the day is read again through the clock
    [reading, deferredLibrary, state.selection, search, state.dateFilter, clock, dayStamp],
  );
  const entries = useMemo(
    () => keptEntryList(ui.groupSimilar ? storyPlan : null, articles),
    [ui.groupSimilar, storyPlan, articles],
  );
  const shown = storiesPending ? 0 : Math.min(place.visibleCount, entries.length);
  const days = useMemo(() => keptDayIndex(articles), [articles]);
  const rows = useMemo(
    () => entryRows(entries.first(shown), shown, state.selection, currentDate(clock), texts.locale, days),
    [entries, shown, state.selection, clock, texts.locale, days],
  );
  const unread = useMemo(() => keptUnreadCount(articles), [articles]);
  const key = viewKey({
    selection: state.selection,
    search,
    dateFilter: state.dateFilter,
    density: ui.feedDensity,
    grouping: ui.groupSimilar,
  });
  const lastOpened = reading.lastOpenedArticleId();
  const hasFeeds = library.feeds.some((feed) => feed.subscribed);
  const firstRun = !hasFeeds && !isLibrarySelection(state.selection);

  const scroller = useRef<HTMLDivElement | null>(null);
  // Where the list was while it was last shown, followed through its scroll events and the places
  // put back: a hidden list has no box and reads as scrolled to the top, which the virtualiser must
  // not take for the place to come back to, and asking the box for its place while the page has
  // changed since the last frame (a letter typed into the search box) would lay out the window
  // before the new list is drawn.
  const shownTop = useRef(0);
  useEffect(() => reading.attachList(() => (scroller.current ? shownTop.current : 0)), [reading]);
  // A new box (the list back after "nothing found") starts at the top.
  const attachScroller = useCallback((element: HTMLDivElement | null) => {
    if (element && element !== scroller.current) shownTop.current = 0;
    scroller.current = element;
  }, []);
  const rememberTop = () => {
    const element = scroller.current;
    if (element && element.getClientRects().length > 0) shownTop.current = element.scrollTop;
  };

  // Rows drawn by a change of the page are placed at their estimated heights and measured by the
  // virtualiser's resize observer in the frame that lays them out, before it is painted, rather
  // than laid out on their own before that frame; rows that the measuring brings into the range are
  // drawn within the same frame (see onChange) and measured at once, the frame being laid out then.
  const measuringInFrame = useRef(false);
  const [sizes] = useState(() => new TypicalSizes());
  const sizeKind = (index: number) => `${ui.feedDensity} ${rows[index]?.kind ?? "article"}`;
  const [, drawRows] = useReducer((count: number) => count + 1, 0);
  // The view whose rows ahead of the scroll are drawn. A letter typed draws the rows on the screen
  // alone, and those ahead once its first frame is drawn, so that the letter lays out and paints
  // five or six cards before its result is seen, not the dozen beyond them; any other new view
  // (a source, a date, another look) has them at once, since it is often scrolled at once.
  const ahead = useRef({ key, search });
  const typed =
    ahead.current.key !== key &&
    viewKey({
      selection: state.selection,
      search: ahead.current.search,
      dateFilter: state.dateFilter,
      density: ui.feedDensity,
      grouping: ui.groupSimilar,
    }) === ahead.current.key;
  useEffect(() => {
    if (ahead.current.key === key) return undefined;
    if (!typed) {
      ahead.current = { key, search };
      return undefined;
    }
    return afterDrawnFrame(() => {
      ahead.current = { key, search };
      drawRows();
      return () => undefined;
    });
  }, [key, search, typed]);
  const rendered = useRef<{ start: number; end: number } | null>(null);
  const drawing = useRef(false);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => sizes.typical(sizeKind(index)) ?? (rows[index]?.kind === "divider" ? 28 : ESTIMATES[ui.feedDensity]),
    getItemKey: (index) => {
      const row = rows[index]!;
      return row.kind === "divider" ? row.key : row.kind === "cluster" ? row.cluster.id : row.article.id;
    },
    // A hidden list (the narrow layout while reading) measures every row as nothing; its rows keep
    // the sizes they had when shown, so that the list comes back where it was.
    useCachedMeasurements: hidden,
    measureElement: (element, entry, instance) => {
      if (entry || hidden || measuringInFrame.current || typeof ResizeObserver === "undefined") {
        const size = measureElement(element, entry, instance);
        if (!hidden) sizes.add(sizeKind(instance.indexFromElement(element)), size);
        return size;
      }
      const index = instance.indexFromElement(element);
      return instance.itemSizeCache.get(instance.options.getItemKey(index)) ?? instance.options.estimateSize(index);
    },
    onChange: (instance) => drawMeasuredRange(instance),
    overscan: typed ? TYPED_OVERSCAN : OVERSCAN,
    // The rows are placed by the virtualiser itself as they are measured: a row whose height
    // differs from its estimate moves the rows below it without drawing the list again.
    directDomUpdates: true,
    directDomUpdatesMode: "position",
  });

  const range = virtualizer.calculateRange();
  rendered.current = range && { start: range.startIndex, end: range.endIndex };
  drawing.current = true;
  // After the virtualiser's own effects: from here on a change of its range is not React's to draw.
  useLayoutEffect(() => {
    drawing.current = false;
  });
  // The measured rows changed the range (rows shorter than their estimate leave room for more):
  // the new rows are drawn and measured now, inside the resize observer's delivery, so that the
  // frame being laid out is painted with them. A change seen while React draws is drawn by it.
  function drawMeasuredRange(instance: Virtualizer<HTMLDivElement, Element>) {
    if (drawing.current || measuringInFrame.current || typeof ResizeObserver === "undefined") return;
    const now = instance.calculateRange();
    const was = rendered.current;
    if (!now || (was && was.start === now.startIndex && was.end === now.endIndex)) return;
    measuringInFrame.current = true;
    try {
      flushSync(drawRows);
    } finally {
      measuringInFrame.current = false;
    }
  }

  // Shown again (the narrow layout's tab): the list goes back to where it was, and the
  // virtualiser, which saw the hidden list at the top, reads the place anew. Before a pending
  // restore of the view, which then wins.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (hidden || !element) return;
    if (element.scrollTop !== shownTop.current) element.scrollTop = shownTop.current;
    element.dispatchEvent(new Event("scroll"));
  }, [hidden]);

  // Putting back the remembered place of the view: at once and once more on the next frame. A
  // list already there (a search typed at the top, which comes back to the top) is left alone:
  // setting its place would lay out the window before the frame does, and handing the place back
  // to the controller would draw the list again inside the frame that first paints it; the place
  // is only noted as put back, here, so that a later change of the rows does not put it back again.
  const restore = place.scrollRestore;
  const restoredHere = useRef<typeof restore>(null);
  useLayoutEffect(() => {
    if (!restore || restore.key !== key || restoredHere.current === restore) return;
    const element = scroller.current;
    if (!element) return;
    if (restore.top === shownTop.current) {
      restoredHere.current = restore;
      return;
    }
    shownTop.current = restore.top;
    element.scrollTop = restore.top;
    const frame = requestAnimationFrame(() => {
      element.scrollTop = restore.top;
      reading.scrollRestored(restore.key);
    });
    return () => cancelAnimationFrame(frame);
  }, [restore, key, rows.length, reading]);

  // Older pages: loaded when the end is reached with everything shown; a feed that failed is
  // tried again once its wait is over, by testing the end anew.
  const older = reading.older;
  const olderState = useSyncExternalStore(older?.subscribe ?? noSubscription, older?.get ?? idleOlder);
  const pagingView = useMemo(
    () => ({ selection: state.selection, search, dateFilter: state.dateFilter }),
    [state.selection, search, state.dateFilter],
  );
  const paging = older ? older.pagingState(pagingView) : "";
  useEffect(() => older?.scheduleRetry(pagingView), [older, pagingView, key, olderState.retryTick, paging]);
  const olderStatus = older ? older.status(pagingView) : { hasScope: false, anyCanPage: false, anyReady: false };
  const loadingOlder = olderState.loadingKey !== null;

  // The end of the list: a one-pixel marker after the last row, watched against the list itself.
  // The trigger fires once for each state of the list, and again only after the marker left and
  // came back; a hidden list has no box, so its marker never meets the list.
  const endMarker = useRef<HTMLDivElement | null>(null);
  const endState = [key, place.visibleCount, entries.length, olderState.retryTick, paging].join("\u001f");
  const firedFor = useRef<string | null>(null);
  const itemCount = entries.length;
  // Rows that wait for the stories do not reach the end of the list either.
  const listShown = !firstRun && articles.length > 0 && !storiesPending;
  useEffect(() => {
    const element = scroller.current;
    const marker = endMarker.current;
    // A document without layout (the page's tests) has no observer and no end to reach.
    if (!listShown || !element || !marker || loadingOlder || typeof IntersectionObserver === "undefined") return;
    // A new observer for each state reports where the marker is now, not where it was before the
    // rows of the last step were drawn.
    const observer = new IntersectionObserver(
      (records) => {
        const record = records[records.length - 1];
        if (!record) return;
        if (!record.isIntersecting) {
          firedFor.current = null;
          return;
        }
        if (firedFor.current === endState) return;
        firedFor.current = endState;
        reading.loadMore(itemCount);
      },
      { root: element, rootMargin: LOAD_MORE_MARGIN, threshold: 0.01 },
    );
    observer.observe(marker);
    return () => observer.disconnect();
  }, [reading, endState, itemCount, loadingOlder, listShown]);
  const statusLine =
    olderState.loadingKey === key
      ? t("ЗАГРУЖАЮ СТАРЫЕ ПУБЛИКАЦИИ...")
      : !storiesPending && shown >= entries.length && olderStatus.hasScope && !olderStatus.anyCanPage
        ? t("КОНЕЦ ДОСТУПНОГО RSS-АРХИВА")
        : "";

  const filtersActive = search !== "" || state.dateFilter.mode !== "any";
  const renderRow = (row: ListRow) =>
    row.kind === "divider" ? (
      <div className="date-divider">
        <span>{row.label}</span>
        <span className="date-divider-count">{row.count}</span>
      </div>
    ) : row.kind === "cluster" ? (
      <StoryClusterCard
        texts={cardTexts}
        cluster={row.cluster}
        library={library}
        selectedArticleId={state.selectedArticleId}
        lastOpenedArticleId={lastOpened}
        expanded={state.expandedClusterIds.includes(row.cluster.id)}
        comfortable={ui.feedDensity === "comfortable"}
        now={now}
        reading={reading}
        menus={menus}
      />
    ) : (
      <ArticleCard
        texts={cardTexts}
        article={row.article}
        library={library}
        selected={row.article.id === state.selectedArticleId}
        lastOpened={row.article.id === lastOpened}
        now={now}
        reading={reading}
        menus={menus}
      />
    );

  return (
    <section className="articles-pane pane" aria-label={t("Список публикаций")} hidden={hidden}>
      <header className="list-header">
        <div className="list-heading">
          <h2 className="list-title">{selectionTitle(state.selection, library, texts.locale)}</h2>
          <span className="list-count">
            {articles.length} {t("публ.")}
          </span>
          <span className="unread-chip" aria-label={t("{n} непрочитанных публикаций", { n: unread })}>
            {unread} {t("непрочитанных")}
          </span>
        </div>
        <div className="list-actions">
          <button
            type="button"
            className={`list-toggle story-grouping-control${ui.groupSimilar ? " active" : ""}`}
            aria-pressed={ui.groupSimilar}
            title={t("Группировать похожие публикации от разных источников")}
            onClick={() => reading.toggleGrouping()}
          >
            {ui.groupSimilar ? <span aria-hidden="true">{"✓ "}</span> : null}
            {t("СЮЖЕТЫ")}
          </button>
          <div className="density-switch" role="group" aria-label={t("Переключить вид списка: обычный, компактный, мини")}>
            {DENSITIES.map(([density, label]) => (
              <button
                type="button"
                key={density}
                className={`density-button${ui.feedDensity === density ? " active" : ""}`}
                aria-pressed={ui.feedDensity === density}
                onClick={() => reading.setDensity(density)}
              >
                {t(label)}
              </button>
            ))}
          </div>
        </div>
      </header>
      {filtersActive ? (
        <div className="filter-strip" role="group" aria-label={t("Активные фильтры")}>
          {search !== "" ? (
            <button type="button" className="filter-chip" onClick={() => reading.setSearch("")}>
              {t("ПОИСК")}: {search} ×
            </button>
          ) : null}
          {state.dateFilter.mode !== "any" ? (
            <button type="button" className="filter-chip" onClick={() => reading.setDateFilter({ mode: "any" })}>
              {t("ДАТА")}: {dateFilterLabel(state.dateFilter, texts.locale)} ×
            </button>
          ) : null}
          <button type="button" className="filter-chip clear-all" onClick={() => reading.clearFilters()}>
            {t("СБРОСИТЬ ВСЁ")}
          </button>
        </div>
      ) : null}
      {firstRun ? (
        <FirstRun texts={texts} menus={menus} onOpenCatalog={onOpenCatalog} />
      ) : articles.length === 0 ? (
        <div className="list-empty nothing-found">
          <span className="nothing-found-mark" aria-hidden="true">
            ⌕
          </span>
          <strong>{t("НИЧЕГО НЕ НАЙДЕНО")}</strong>
          <p>{t("Измените запрос или выберите другой раздел.")}</p>
          <div className="list-empty-actions">
            {search !== "" ? (
              <button type="button" className="dialog-button" onClick={() => reading.setSearch("")}>
                {t("СБРОСИТЬ ПОИСК")}
              </button>
            ) : null}
            {state.dateFilter.mode !== "any" ? (
              <button type="button" className="dialog-button" onClick={() => reading.setDateFilter({ mode: "any" })}>
                {t("СБРОСИТЬ ДАТУ")}
              </button>
            ) : null}
          </div>
        </div>
      ) : (
        <div className="article-list" ref={attachScroller} onScroll={rememberTop}>
          <div className="article-list-inner" ref={virtualizer.containerRef}>
            {virtualizer.getVirtualItems().map((item) => (
              <div key={item.key} className="article-list-row" data-index={item.index} ref={virtualizer.measureElement}>
                {renderRow(rows[item.index]!)}
              </div>
            ))}
          </div>
          <div className="list-end-marker" ref={endMarker} aria-hidden="true" />
          <p className="list-status" role="status" aria-live="polite" aria-disabled="true">
            {statusLine}
          </p>
        </div>
      )}
    </section>
  );
}
