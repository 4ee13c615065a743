// One story told by several feeds, as a row of the article list: the lead article's card with the
// sources' glyphs and count, a toggle that lists every member, and opening that reads them all.

import { memo } from "react";
import type { MouseEvent } from "react";
import type { Article, Feed, Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { ArticleArtwork, SourceGlyph } from "../media/MediaImage";
import type { ClusterListEntry } from "../stories/storyEntries";
import { sourceCount, versionCount } from "../stories/countForms";
import { underButton } from "./menuPosition";
import type { ReadingController } from "./readingController";
import type { ArticleMenus } from "./articleMenus";
import { articleTimeLabel } from "./listView";
import "./storyCluster.css";

const STACKED_GLYPHS = 4;

interface StoryClusterCardProps {
  readonly texts: Texts;
  readonly cluster: ClusterListEntry;
  readonly library: Snapshot;
  readonly selectedArticleId: string | null;
  readonly lastOpenedArticleId: string;
  readonly expanded: boolean;
  readonly comfortable: boolean;
  readonly now: Date;
  readonly reading: ReadingController;
  readonly menus: ArticleMenus;
}

function Glyph({ feed, className }: { feed: Feed; className: string }) {
  return (
    <SourceGlyph
      icon={feed.icon}
      color={feed.color}
      faviconUrl={feed.useFavicon ? feed.faviconUrl : ""}
      refreshing={feed.status === "refreshing"}
      className={className}
    />
  );
}

export const StoryClusterCard = memo(function StoryClusterCard(props: StoryClusterCardProps) {
  const { texts, cluster, library, selectedArticleId, lastOpenedArticleId, expanded, comfortable, now, reading, menus } = props;
  const { t, locale } = texts;
  const { lead, members } = cluster;
  const feedOf = (article: Article) => library.feeds.find((feed) => feed.id === article.feedId);
  const menuAt = (article: Article) => (event: MouseEvent<HTMLElement>) => {
    event.preventDefault();
    event.stopPropagation();
    if (feedOf(article)) menus.openSourceMenu(article.feedId, event.clientX, event.clientY, article.id);
  };
  const stacked = members
    .map(feedOf)
    .filter((feed): feed is Feed => feed !== undefined)
    .slice(0, STACKED_GLYPHS);
  const classes = [
    "article-card",
    "story-cluster-card",
    members.some((article) => !article.read) ? "is-unread" : "is-read",
    members.some((article) => article.id === selectedArticleId) ? "selected" : "",
    members.some((article) => article.id === lastOpenedArticleId) ? "last-opened" : "",
  ];
  const openCluster = () =>
    reading.openArticle(
      lead,
      members.filter((article) => article.id !== lead.id).map((article) => article.id),
    );
  return (
    <article className="story-cluster-wrap" onContextMenu={menuAt(lead)}>
      <button type="button" className={classes.filter(Boolean).join(" ")} onClick={openCluster}>
        <span className="unread-marker" aria-hidden="true" />
        <span className="article-card-body">
          <span className="article-card-meta story-cluster-meta">
            {stacked.length > 0 ? (
              <span className="story-source-stack">
                {stacked.map((feed, index) => (
                  <Glyph key={`${feed.id}:${index}`} feed={feed} className="article-source-glyph story-source-glyph" />
                ))}
              </span>
            ) : null}
            <b className="story-count">{sourceCount(members.length, locale)}</b> ·{" "}
            <span className="story-label">{t("СЮЖЕТ")}</span>
            <span className="article-card-time">{articleTimeLabel(cluster.newestPublishedAt, now, locale)}</span>
          </span>
          <span className="article-card-title article-title">{lead.title}</span>
          {comfortable && lead.excerpt !== "" ? (
            <span className="article-card-excerpt article-excerpt">{lead.excerpt}</span>
          ) : null}
        </span>
        {lead.imageUrl !== "" ? (
          <span className="article-card-thumbnail">
            <ArticleArtwork src={lead.imageUrl} alt="" variant="thumbnail" />
          </span>
        ) : null}
      </button>
      <button
        type="button"
        className="row-options card-options article-options story-cluster-options"
        aria-label={t("Действия с публикацией")}
        title={t("Действия с публикацией")}
        onClick={(event) => {
          const at = underButton(event.currentTarget.getBoundingClientRect(), 288);
          if (feedOf(lead)) menus.openSourceMenu(lead.feedId, at.x, at.y, lead.id);
        }}
      >
        ⋮
      </button>
      <button
        type="button"
        className="story-cluster-toggle"
        aria-expanded={expanded}
        onClick={() => reading.toggleClusterExpanded(cluster.id)}
      >
        <span>{t("СОВПАДЕНИЕ {percent}%", { percent: cluster.confidence })}</span>
        <b>{expanded ? t("СВЕРНУТЬ ▲") : t("ПОКАЗАТЬ {count} ▼", { count: versionCount(members.length, locale) })}</b>
      </button>
      {expanded ? (
        <div className="story-cluster-sources">
          {members.map((article) => {
            const feed = feedOf(article);
            return (
              <button
                type="button"
                key={article.id}
                className={`story-source-row${article.id === selectedArticleId ? " selected" : ""}`}
                onClick={() => reading.openArticle(article)}
                onContextMenu={menuAt(article)}
              >
                {feed ? <Glyph feed={feed} className="story-row-glyph" /> : null}
                <span className="story-source-copy">
                  <b>{feed?.name ?? t("Источник")}</b>
                  <span>{article.title}</span>
                </span>
                <span className="story-source-time">{articleTimeLabel(article.publishedAt, now, locale)}</span>
              </button>
            );
          })}
        </div>
      ) : null}
    </article>
  );
});
