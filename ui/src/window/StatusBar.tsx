import { useMemo } from "react";
import type { Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";

export interface DatabasePlace {
  readonly path: string;
  readonly isDefault: boolean;
}

/** The subscribed feeds and the unread articles among them. */
function useCounts(library: Snapshot): { feeds: number; unread: number } {
  const subscribed = useMemo(
    () => new Set(library.feeds.filter((feed) => feed.subscribed).map((feed) => feed.id)),
    [library.feeds],
  );
  const unread = useMemo(
    () => library.articles.reduce((count, article) => count + (!article.read && subscribed.has(article.feedId) ? 1 : 0), 0),
    [library.articles, subscribed],
  );
  return { feeds: subscribed.size, unread };
}

export function StatusBar(props: { texts: Texts; library: Snapshot; database: DatabasePlace | null }) {
  const { t, pair } = props.texts;
  const { feeds, unread } = useCounts(props.library);
  const database = props.database;
  const place =
    database === null
      ? t("БАЗА: APPDATA\\KAVRI")
      : database.isDefault
        ? pair("БАЗА: APPDATA · ЛОКАЛЬНАЯ", "DATABASE: APPDATA · LOCAL")
        : pair("БАЗА: ВЫБРАННАЯ ПАПКА", "DATABASE: CUSTOM FOLDER");
  return (
    <footer className="status-bar">
      <div className="status-cell">
        <span className="online-dot" aria-hidden="true" /> {t("ГОТОВО")}
      </div>
      <div className="status-cell">{t("{feeds} ист. / {unread} новых", { feeds, unread })}</div>
      <div className="status-cell status-database" title={database?.path}>
        {place}
      </div>
    </footer>
  );
}
