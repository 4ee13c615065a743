import type { Texts } from "../texts/useTexts";

export interface DatabasePlace {
  readonly path: string;
  readonly isDefault: boolean;
}

export function StatusBar(props: { texts: Texts; feeds: number; unread: number; database: DatabasePlace | null }) {
  const { t, pair } = props.texts;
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
      <div className="status-cell">{t("{feeds} ист. / {unread} новых", { feeds: props.feeds, unread: props.unread })}</div>
      <div className="status-cell status-database" title={database?.path}>
        {place}
      </div>
    </footer>
  );
}
