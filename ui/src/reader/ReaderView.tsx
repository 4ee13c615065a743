// The right pane in reader mode: the source line, the copy's heading and byline, the stored copy
// with its badge, and the actions panel that fetches or refreshes the copy. When a fetch failed
// and there is no copy, the feed's own text stays below the error, so the article can still be read.

import { useRef } from "react";
import type { ReactNode } from "react";
import type { Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { cleanFeedText } from "../library/textCleanup";
import type { ReadingController, SharedReadingState } from "../articles/readingController";
import { ArticleSourceLine, ArticleTools, ReadingPlaceholder, selectedArticle, useScrollToTop } from "../articles/RssView";
import { bylineTime } from "../articles/listView";
import { rssText } from "../articles/rssText";
import type { ReaderController, ReaderViewState } from "./readerController";
import { ReaderContentView } from "./ReaderContentView";
import "./reader.css";

export interface ReaderViewProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly reading: ReadingController;
  readonly state: SharedReadingState;
  readonly reader: ReaderController;
  readonly readerState: ReaderViewState;
  readonly hidden: boolean;
  readonly modeTabs: ReactNode;
}

export function ReaderView({ texts, library, reading, state, reader, readerState, hidden, modeTabs }: ReaderViewProps) {
  const { t } = texts;
  const scroll = useRef<HTMLDivElement | null>(null);
  useScrollToTop(scroll, `${state.openCount}:${readerState.scrollRequest}`);
  const selected = selectedArticle(library, state);
  if (!selected) return <ReadingPlaceholder texts={texts} hidden={hidden} />;

  const { article, feed } = selected;
  const hasCopy = article.readerHtml !== "";
  const fetching = readerState.fetchingArticleId === article.id;
  const error = reader.errorFor(article.id);
  const loadingBody = state.loadingBodyId === article.id;
  const fallback = error !== "" && !hasCopy ? rssText(article) : null;
  const openOriginal = () => reading.openOriginal(article);
  return (
    <section className="reader-pane pane rss-view reader-view" aria-label={t("Просмотр публикации")} hidden={hidden}>
      <div className="reader-toolbar">
        {modeTabs}
        <ArticleTools texts={texts} article={article} reading={reading} />
      </div>
      <div className="reader-scroll" ref={scroll}>
        <article className="reader-body">
          <ArticleSourceLine feed={feed} />
          <h1 className="reader-title">{cleanFeedText(article.readerTitle || article.title)}</h1>
          <p className="reader-byline">
            {bylineTime(article.publishedAt, texts.locale)} • {t("РЕЖИМ ЧТЕНИЯ")}
            {article.readerByline !== "" ? ` • ${article.readerByline}` : ""}
          </p>
          <hr className="reader-divider" />
          {loadingBody ? <p className="reader-loading">{t("ЗАГРУЖАЮ СОХРАНЁННЫЙ ТЕКСТ…")}</p> : null}
          {hasCopy ? (
            <>
              <p className="reader-copy-badge">
                <b>✓ MOZILLA READABILITY</b> <span>{t("сохранено локально")}</span>
              </p>
              <ReaderContentView
                key={article.id}
                html={article.readerHtml}
                base={article.url}
                onOpenLink={(url) => reading.openLink(url)}
              />
            </>
          ) : null}
          <aside className={`reader-panel reader-actions-panel${error !== "" ? " has-error" : ""}`}>
            <b>{hasCopy ? t("СОХРАНЁННАЯ КОПИЯ") : t("РЕЖИМ ЧТЕНИЯ")}</b>
            <span>
              {hasCopy
                ? t("Текст хранится локально. Обновите копию, если статья на сайте изменилась.")
                : t("Mozilla Readability выделит основной текст и сохранит его на этом устройстве.")}
            </span>
            <div className="reader-panel-actions">
              <button
                type="button"
                className="dialog-button primary reader-fetch-primary"
                disabled={readerState.fetchingArticleId !== null}
                onClick={() => void reader.fetchReaderCopy(article)}
              >
                {fetching ? t("⌛ ЗАГРУЖАЮ…") : hasCopy ? t("↻ ОБНОВИТЬ ТЕКСТ") : t("↓ ЗАГРУЗИТЬ ПОЛНЫЙ ТЕКСТ")}
              </button>
              <a
                className="dialog-button"
                href={article.url}
                onClick={(event) => {
                  event.preventDefault();
                  openOriginal();
                }}
              >
                {t("↗ ОТКРЫТЬ ОРИГИНАЛ")}
              </a>
            </div>
            {error !== "" ? (
              <div className="reader-fetch-error" role="alert">
                <b>{t("НЕ УДАЛОСЬ ЗАГРУЗИТЬ ТЕКСТ")}</b>
                <span>{error}</span>
              </div>
            ) : null}
          </aside>
          {fallback ? (
            <section className="reader-feed-fallback" aria-label={t("Текст из ленты")}>
              {fallback.lead !== "" ? <p className="reader-lead">{fallback.lead}</p> : null}
              {fallback.paragraphs.map((paragraph, index) => (
                <p key={index}>{paragraph}</p>
              ))}
            </section>
          ) : null}
        </article>
      </div>
    </section>
  );
}
