import { memo, useMemo } from "react";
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

/**
 * The first cell says whether the library is working: after a failed start-up load nothing is
 * saved in this run, so it must not read as ready.
 */
export const StatusBar = memo(function StatusBar(props: {
  texts: Texts;
  library: Snapshot;
  libraryLoaded: boolean;
  database: DatabasePlace | null;
}) {
  const { t, pair } = props.texts;
  const { feeds, unread } = useCounts(props.library);
  const database = props.database;
  const place =
    database === null
      ? t("БАЗА: XDG_DATA_HOME/ru.kavri.app")
      : database.isDefault
        ? pair("БАЗА: XDG_DATA_HOME · ЛОКАЛЬНАЯ", "DATABASE: XDG_DATA_HOME · LOCAL")
        : pair("БАЗА: ВЫБРАННАЯ ПАПКА", "DATABASE: CUSTOM FOLDER");
  return (
    <footer className="status-bar">
      {props.libraryLoaded ? (
        <div className="status-cell status-state">
          <span className="online-dot" aria-hidden="true" /> {t("ГОТОВО")}
        </div>
      ) : (
        <div className="status-cell status-state failed">
          <span className="online-dot failed" aria-hidden="true" /> {t("Не удалось открыть локальную базу данных.")}
        </div>
      )}
      <div className="status-cell">{t("{feeds} ист. / {unread} новых", { feeds, unread })}</div>
      <div className="status-cell status-database" title={database?.path}>
        {place}
      </div>
    </footer>
  );
});
