// One card of the article list: its source, time, title, excerpt and picture, the source's menu on
// a right click and the card's own options button.

import { memo } from "react";
import type { MouseEvent } from "react";
import type { Article, Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { ArticleArtwork, SourceGlyph } from "../media/MediaImage";
import { underButton } from "./menuPosition";
import type { ReadingController } from "./readingController";
import { articleTimeLabel } from "./listView";
import type { ArticleMenus } from "./articleMenus";

export interface CardProps {
  readonly texts: Texts;
  readonly article: Article;
  readonly library: Snapshot;
  readonly selected: boolean;
  readonly lastOpened: boolean;
  readonly now: Date;
  readonly reading: ReadingController;
  readonly menus: ArticleMenus;
}

// Cards are drawn again only when their own article, mark or the library changes, not on every
// scroll step of the virtualiser.
export const ArticleCard = memo(function ArticleCard(props: CardProps) {
  const { texts, article, library, selected, lastOpened, now, reading, menus } = props;
  const { t } = texts;
  const feed = library.feeds.find((entry) => entry.id === article.feedId);
  const openMenu = (event: MouseEvent<HTMLElement>) => {
    event.preventDefault();
    menus.openSourceMenu(article.feedId, event.clientX, event.clientY, article.id);
  };
  const classes = [
    "article-card",
    article.read ? "is-read" : "is-unread",
    selected ? "selected" : "",
    lastOpened ? "last-opened" : "",
  ];
  return (
    <div className="article-card-wrap">
      <button
        type="button"
        className={classes.filter(Boolean).join(" ")}
        aria-current={selected || undefined}
        onClick={() => reading.openArticle(article)}
        onContextMenu={feed ? openMenu : undefined}
      >
        <span className="unread-marker" aria-hidden="true" />
        <span className="article-card-body">
          <span className="article-card-meta">
            {feed ? (
              <SourceGlyph
                icon={feed.icon}
                color={feed.color}
                faviconUrl={feed.useFavicon ? feed.faviconUrl : ""}
                refreshing={feed.status === "refreshing"}
              />
            ) : null}
            <span className="article-card-source">{feed?.name ?? t("Источник")}</span>
            <span className="article-card-time">{articleTimeLabel(article.publishedAt, now, texts.locale)}</span>
          </span>
          <span className="article-card-title">{article.title}</span>
          {article.excerpt !== "" ? <span className="article-card-excerpt">{article.excerpt}</span> : null}
        </span>
        {article.imageUrl !== "" ? (
          <span className="article-card-thumbnail">
            <ArticleArtwork src={article.imageUrl} alt="" variant="thumbnail" />
          </span>
        ) : null}
      </button>
      {feed ? (
        <button
          type="button"
          className="row-options card-options"
          aria-label={t("Действия с публикацией")}
          title={t("Действия с публикацией")}
          onClick={(event) => {
            const at = underButton(event.currentTarget.getBoundingClientRect(), 288);
            menus.openSourceMenu(article.feedId, at.x, at.y, article.id);
          }}
        >
          ⋮
        </button>
      ) : null}
    </div>
  );
});
