// The menu of one source (and of one of its articles): marks, renaming, appearance, folder and
// unsubscribing.

import { useCallback, useEffect, useRef, useState } from "react";
import type { Snapshot } from "../library/records";
import { sortFolders } from "../library/folders";
import type { Texts } from "../texts/useTexts";
import { SourceGlyph } from "../media/MediaImage";
import type { ReadingController } from "../articles/readingController";
import type { SourceMenus, SourceMenuState } from "./sourceMenus";
import { renamedFeedName } from "../library/feedChanges";
import { AppearancePicker } from "./AppearancePicker";
import { usePointerOutside } from "../feedback/usePointerOutside";

export interface SourceMenuProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly reading: ReadingController;
  readonly menus: SourceMenus;
  readonly menu: SourceMenuState;
}

export function SourceMenu({ texts, library, reading, menus, menu }: SourceMenuProps) {
  const { t } = texts;
  const feed = library.feeds.find((entry) => entry.id === menu.feedId);
  const article = menu.articleId ? library.articles.find((entry) => entry.id === menu.articleId) : undefined;
  const [name, setName] = useState(feed?.name ?? "");
  const [newFolder, setNewFolder] = useState("");
  const box = useRef<HTMLDivElement | null>(null);
  const close = useCallback(() => menus.closeSourceMenu(), [menus]);
  usePointerOutside(box, true, close);
  useEffect(() => {
    setName(feed?.name ?? "");
    setNewFolder("");
    // Only a newly opened menu refills the fields; renaming keeps what the field shows.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the feed's name is read when the menu opens, not when it changes
  }, [menu.feedId, menu.x, menu.y]);
  if (!feed) return null;

  const icon = feed.icon || "news";
  const color = feed.color || "#075bd8";
  const faviconInUse = feed.faviconUrl !== "" && feed.useFavicon;
  const folders = sortFolders(library.folders);
  const title = article ? t("Действия с публикацией") : t("Действия с источником {name}", { name: feed.name });
  const canRename = renamedFeedName(feed.name, name) !== "";

  return (
    <div
      className="popup-menu source-menu"
      role="dialog"
      aria-label={title}
      ref={box}
      style={{ left: menu.x, top: menu.y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      <header className="popup-menu-header">
        <SourceGlyph icon={icon} color={color} faviconUrl={faviconInUse ? feed.faviconUrl : ""} />
        <span className="popup-menu-heading">
          <small>{article ? t("ДЕЙСТВИЯ С ПУБЛИКАЦИЕЙ") : t("ДЕЙСТВИЯ С ИСТОЧНИКОМ")}</small>
          <b>{feed.name}</b>
        </span>
        <button type="button" className="dialog-close" aria-label={t("Закрыть меню")} onClick={close}>
          ×
        </button>
      </header>
      {article ? (
        <section className="popup-menu-section">
          <h3>{t("ПУБЛИКАЦИЯ")}</h3>
          <button
            type="button"
            className="popup-menu-entry"
            onClick={() => {
              reading.toggleRead(article.id);
              close();
            }}
          >
            <span aria-hidden="true">{article.read ? "◇" : "✓"}</span>{" "}
            {article.read ? t("ПОМЕТИТЬ НЕПРОЧИТАННОЙ") : t("ПОМЕТИТЬ ПРОЧИТАННОЙ")}
          </button>
          <button
            type="button"
            className={`popup-menu-entry${article.favoriteAt ? " active" : ""}`}
            aria-pressed={article.favoriteAt !== null}
            onClick={() => reading.toggleFavorite(article.id)}
          >
            <span aria-hidden="true">★</span> {article.favoriteAt ? t("УБРАТЬ ИЗ ИЗБРАННОГО") : t("ДОБАВИТЬ В ИЗБРАННОЕ")}
          </button>
          <button
            type="button"
            className={`popup-menu-entry${article.readLaterAt ? " active" : ""}`}
            aria-pressed={article.readLaterAt !== null}
            onClick={() => reading.toggleReadLater(article.id)}
          >
            <span aria-hidden="true">◷</span> {article.readLaterAt ? t("УБРАТЬ ИЗ «ПРОЧИТАТЬ ПОЗЖЕ»") : t("ПРОЧИТАТЬ ПОЗЖЕ")}
          </button>
        </section>
      ) : null}
      <form
        className="popup-menu-section popup-menu-field"
        onSubmit={(event) => {
          event.preventDefault();
          const renamed = menus.renameFeed(feed.id, name);
          if (renamed !== "") setName(renamed);
        }}
      >
        <h3>{t("НАЗВАНИЕ ИСТОЧНИКА")}</h3>
        <input
          className="text-field"
          value={name}
          maxLength={500}
          aria-label={t("Новое название источника")}
          onChange={(event) => setName(event.target.value)}
        />
        <button type="submit" className="dialog-button" disabled={!canRename}>
          {t("СОХРАНИТЬ")}
        </button>
      </form>
      <section className="popup-menu-section">
        <h3>{t("ОФОРМЛЕНИЕ ИСТОЧНИКА")}</h3>
        {feed.faviconUrl !== "" ? (
          <button
            type="button"
            className={`site-icon-option${faviconInUse ? " active" : ""}`}
            aria-pressed={faviconInUse}
            onClick={() => menus.setFeedAppearance(feed.id, { icon, color, useFavicon: true })}
          >
            <SourceGlyph icon={icon} color={color} faviconUrl={feed.faviconUrl} />
            <span>
              <b>{t("ИКОНКА САЙТА")}</b>
              <small>{t("найдена автоматически")}</small>
            </span>
          </button>
        ) : null}
        <AppearancePicker
          texts={texts}
          icon={faviconInUse ? "" : icon}
          color={color}
          onIcon={(next) => menus.setFeedAppearance(feed.id, { icon: next, color, useFavicon: false })}
          onColor={(next) => menus.setFeedAppearance(feed.id, { icon, color: next, useFavicon: feed.useFavicon })}
        />
      </section>
      <section className="popup-menu-section" role="radiogroup" aria-label={t("СУЩЕСТВУЮЩИЕ ПАПКИ")}>
        <h3>{t("СУЩЕСТВУЮЩИЕ ПАПКИ")}</h3>
        {[{ id: "", name: t("Без папки") }, ...folders].map((folder) => {
          const current =
            feed.folderId === folder.id || (folder.id === "" && !folders.some((entry) => entry.id === feed.folderId));
          return (
            <button
              type="button"
              role="radio"
              aria-checked={current}
              key={folder.id || "none"}
              className={`popup-menu-entry${current ? " active" : ""}`}
              onClick={() => menus.moveFeedToFolder(feed.id, folder.id)}
            >
              <span aria-hidden="true">{current ? "✓" : ""}</span> {folder.name}
            </button>
          );
        })}
      </section>
      <form
        className="popup-menu-section popup-menu-field"
        onSubmit={(event) => {
          event.preventDefault();
          menus.moveFeedToNewFolder(feed.id, newFolder);
        }}
      >
        <h3>{t("НОВАЯ ПАПКА")}</h3>
        <input
          className="text-field"
          value={newFolder}
          maxLength={120}
          placeholder={t("Например: Технологии")}
          aria-label={t("Название новой папки")}
          onChange={(event) => setNewFolder(event.target.value)}
        />
        <button type="submit" className="dialog-button" disabled={newFolder.trim() === ""}>
          {t("СОЗДАТЬ")}
        </button>
      </form>
      <button type="button" className="popup-menu-danger" onClick={() => void menus.unsubscribeFeed(feed.id)}>
        <span aria-hidden="true">×</span>
        <span>
          <b>{t("ОТМЕНИТЬ ПОДПИСКУ")}</b>
          <small>{t("Подписка и загруженные публикации будут удалены")}</small>
        </span>
      </button>
    </div>
  );
}
