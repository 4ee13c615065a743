// The right pane in its feed mode: the article as its feed gave it, always as plain text.

import { useLayoutEffect, useRef } from "react";
import type { ReactNode, RefObject } from "react";
import type { Article, Feed, Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { ArticleArtwork, SourceGlyph } from "../media/MediaImage";
import { siteHost } from "./selection";
import type { ReadingController, SharedReadingState } from "./readingController";
import { bylineTime } from "./listView";
import { rssText } from "./rssText";

export interface RssViewProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly reading: ReadingController;
  readonly state: SharedReadingState;
  readonly hidden: boolean;
  /** The view-mode tabs at the start of the toolbar. */
  readonly modeTabs?: ReactNode;
  /** Changes whenever the view should go back to its top, besides every opening. */
  readonly scrollRequest?: number;
}

/** The selected article and its source, when both exist. */
export function selectedArticle(library: Snapshot, state: SharedReadingState): { article: Article; feed: Feed } | null {
  const article = state.selectedArticleId ? library.articles.find((entry) => entry.id === state.selectedArticleId) : undefined;
  const feed = article ? library.feeds.find((entry) => entry.id === article.feedId) : undefined;
  return article && feed ? { article, feed } : null;
}

/**
 * Scrolls to the top whenever the key changes, at once and again two frames later, when late layout
 * moved it. An element met for the first time is at its top already: setting its offsets would only
 * force a layout of the view in the middle of its first commit, so it gets the later reset alone.
 */
export function useScrollToTop(element: RefObject<HTMLElement | null>, key: unknown): void {
  const seen = useRef<HTMLElement | null>(null);
  useLayoutEffect(() => {
    const target = element.current;
    if (!target) return;
    const top = () => {
      target.scrollTop = 0;
      target.scrollLeft = 0;
    };
    if (seen.current === target) top();
    seen.current = target;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(top);
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [element, key]);
}

export function ReadingPlaceholder({ texts, hidden }: { readonly texts: Texts; readonly hidden: boolean }) {
  const { t } = texts;
  return (
    <section className="reader-pane pane" aria-label={t("Просмотр публикации")} hidden={hidden}>
      <div className="reader-placeholder">
        <strong>{t("ОБЛАСТЬ ЧТЕНИЯ")}</strong>
        <span>{t("Выберите публикацию в ленте")}</span>
      </div>
    </section>
  );
}

/** The marks and the original link, at the end of the right pane's toolbar in every view. */
export function ArticleTools({ texts, article, reading }: { texts: Texts; article: Article; reading: ReadingController }) {
  const { t } = texts;
  return (
    <>
      <button
        type="button"
        className={`reader-tool${article.favoriteAt ? " active" : ""}`}
        aria-pressed={article.favoriteAt !== null}
        onClick={() => reading.toggleFavorite(article.id)}
      >
        {article.favoriteAt ? t("★ В ИЗБРАННОМ") : t("☆ В ИЗБРАННОЕ")}
      </button>
      <button
        type="button"
        className={`reader-tool${article.readLaterAt ? " active" : ""}`}
        aria-pressed={article.readLaterAt !== null}
        onClick={() => reading.toggleReadLater(article.id)}
      >
        {article.readLaterAt ? t("◷ В СПИСКЕ «ПОЗЖЕ»") : t("◷ ПРОЧИТАТЬ ПОЗЖЕ")}
      </button>
      <a
        className="reader-tool reader-original"
        href={article.url}
        onClick={(event) => {
          event.preventDefault();
          reading.openOriginal(article);
        }}
      >
        {t("ОРИГИНАЛ ↗")}
      </a>
    </>
  );
}

/** The source's mark, name and host above the heading. */
export function ArticleSourceLine({ feed }: { readonly feed: Feed }) {
  return (
    <div className="reader-source">
      <SourceGlyph
        icon={feed.icon}
        color={feed.color}
        faviconUrl={feed.useFavicon ? feed.faviconUrl : ""}
        refreshing={feed.status === "refreshing"}
      />
      <span>
        <b>{feed.name}</b>
        <small>{siteHost(feed.siteUrl)}</small>
      </span>
    </div>
  );
}

export function RssView({ texts, library, reading, state, hidden, modeTabs, scrollRequest = 0 }: RssViewProps) {
  const { t } = texts;
  const scroll = useRef<HTMLDivElement | null>(null);
  useScrollToTop(scroll, `${state.openCount}:${scrollRequest}`);
  const selected = selectedArticle(library, state);
  if (!selected) return <ReadingPlaceholder texts={texts} hidden={hidden} />;

  const { article, feed } = selected;
  const host = siteHost(feed.siteUrl);
  const text = rssText(article);
  const loading = state.loadingBodyId === article.id;
  return (
    <section className="reader-pane pane rss-view" aria-label={t("Просмотр публикации")} hidden={hidden}>
      <div className="reader-toolbar">
        {modeTabs}
        <ArticleTools texts={texts} article={article} reading={reading} />
      </div>
      <div className="reader-scroll" ref={scroll}>
        <article className="reader-body">
          <ArticleSourceLine feed={feed} />
          <h1 className="reader-title">{article.title}</h1>
          <p className="reader-byline">{bylineTime(article.publishedAt, texts.locale)} • RSS</p>
          {article.imageUrl !== "" ? (
            <ArticleArtwork
              key={`${article.id}\u001f${article.imageUrl}`}
              src={article.imageUrl}
              alt={t("Иллюстрация к публикации «{title}»", { title: article.title })}
              variant="hero"
            />
          ) : null}
          <hr className="reader-divider" />
          {loading ? <p className="reader-loading">{t("ЗАГРУЖАЮ СОХРАНЁННЫЙ ТЕКСТ…")}</p> : null}
          {text.lead !== "" ? <p className="reader-lead">{text.lead}</p> : null}
          {text.paragraphs.map((paragraph, index) => (
            <p key={index}>{paragraph}</p>
          ))}
          <aside className="reader-panel">
            <b>{t("ОРИГИНАЛЬНАЯ ПУБЛИКАЦИЯ")}</b>
            <span>{t("Откройте исходную страницу на {host}.", { host })}</span>
            <button type="button" className="dialog-button primary" onClick={() => reading.openOriginal(article)}>
              {t("↗ ОТКРЫТЬ ОРИГИНАЛ")}
            </button>
          </aside>
          {article.readLaterAt ? (
            <aside className="reader-panel">
              <b>{t("ПРОЧИТАТЬ ПОЗЖЕ")}</b>
              <span>{t("ПУБЛИКАЦИЯ ДОБАВЛЕНА В СПИСОК")}</span>
              <div className="reader-panel-actions">
                <button type="button" className="dialog-button" onClick={() => reading.toggleReadLater(article.id)}>
                  {t("УБРАТЬ ИЗ СПИСКА")}
                </button>
                {article.favoriteAt ? null : (
                  <button type="button" className="dialog-button" onClick={() => reading.toggleFavorite(article.id)}>
                    {t("★ ДОБАВИТЬ В ИЗБРАННОЕ")}
                  </button>
                )}
              </div>
            </aside>
          ) : null}
          {text.summaryOnly && !loading ? (
            <aside className="reader-notice">
              <b>{t("ДОСТУПЕН ТОЛЬКО АНОНС")}</b>
              <span>{t("Источник передаёт через RSS только анонс. Загрузите полный текст или откройте оригинал.")}</span>
            </aside>
          ) : null}
        </article>
      </div>
    </section>
  );
}
