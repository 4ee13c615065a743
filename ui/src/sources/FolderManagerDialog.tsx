// The folder manager: the folders on the left (with "no folder" first), the chosen folder's name,
// order and feeds on the right, and a move of the ticked feeds to another folder below.

import { useMemo, useSyncExternalStore } from "react";
import type { Snapshot } from "../library/records";
import { sortFolders } from "../library/folders";
import type { Texts } from "../texts/useTexts";
import { SourceGlyph } from "../media/MediaImage";
import { folderCounts, siteHost } from "../articles/selection";
import type { FolderManagerController } from "./folderManagerController";
import { canMove, canRename, listedFeeds, moveTargets } from "./folderManager";
import "./folderManager.css";

export interface FolderManagerDialogProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly manager: FolderManagerController;
}

export function FolderManagerDialog({ texts, library, manager }: FolderManagerDialogProps) {
  const { t, locale } = texts;
  const state = useSyncExternalStore(manager.subscribe, manager.get);
  // Counted only while the dialog shows, and over the records alone: the closed dialog costs a
  // big library nothing on each of its changes.
  const { folders: libraryFolders, feeds: libraryFeeds, articles } = library;
  const counts = useMemo(
    () => (state.open ? folderCounts({ folders: libraryFolders, feeds: libraryFeeds, articles }) : null),
    [state.open, libraryFolders, libraryFeeds, articles],
  );
  if (!state.open || !counts) return null;
  const folders = sortFolders(library.folders);
  const selected = folders.find((folder) => folder.id === state.selectedId);
  const index = selected ? folders.indexOf(selected) : -1;
  const listed = listedFeeds(library, state.selectedId, state.search, locale);
  const count = (id: string) => counts.get(id) ?? { feeds: 0, unread: 0 };
  const allTicked = listed.length > 0 && listed.every((feed) => state.ticked.has(feed.id));

  const entry = (id: string, glyph: string, name: string, note: string) => (
    <li key={id || "none"}>
      <button
        type="button"
        className={`dialog-choice folder-manager-entry${state.selectedId === id ? " chosen" : ""}`}
        aria-current={state.selectedId === id || undefined}
        onClick={() => manager.choose(id)}
      >
        <span className="selection-glyph" aria-hidden="true">
          {glyph}
        </span>
        <span className="folder-manager-entry-text">
          <b>{name}</b>
          <small>{note}</small>
        </span>
        <span className="source-row-count">{count(id).feeds}</span>
      </button>
    </li>
  );

  return (
    <div className="modal-backdrop">
      <div
        className="dialog tall-dialog folder-manager-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="folder-manager-title"
      >
        <header className="dialog-title">
          <span id="folder-manager-title">
            <span aria-hidden="true">▰ </span>
            {t("УПРАВЛЕНИЕ ПАПКАМИ")}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={() => manager.close()}>
            ×
          </button>
        </header>
        <div className="folder-manager-body">
          <section className="folder-manager-folders" aria-labelledby="folder-manager-folders-title">
            <div className="folder-manager-column-title">
              <b id="folder-manager-folders-title">{t("ПАПКИ")}</b>
              <small>{folders.length}</small>
            </div>
            <form
              className="folder-manager-create"
              onSubmit={(event) => {
                event.preventDefault();
                manager.create();
              }}
            >
              <input
                className="text-field"
                maxLength={120}
                placeholder={t("Новая папка…")}
                aria-label={t("Название новой папки")}
                value={state.newName}
                onChange={(event) => manager.edit({ newName: event.target.value })}
              />
              <button
                type="submit"
                className="dialog-button"
                aria-label={t("Создать папку")}
                title={t("Создать папку")}
                disabled={state.newName.trim() === ""}
              >
                ＋
              </button>
            </form>
            <ul className="folder-manager-list">
              {entry("", "□", t("Без папки"), t("Неразобранные источники"))}
              {folders.map((folder) =>
                entry(folder.id, "▰", folder.name, t("{n} непрочитанных", { n: count(folder.id).unread })),
              )}
            </ul>
          </section>
          <section className="folder-manager-current" aria-labelledby="folder-manager-current-title">
            <header className="folder-manager-current-header">
              <small>{t("ТЕКУЩАЯ ПАПКА")}</small>
              <b id="folder-manager-current-title">{selected ? selected.name : t("Без папки")}</b>
              <small>{t("{n} источников", { n: count(state.selectedId).feeds })}</small>
            </header>
            {selected ? (
              <>
                <form
                  className="folder-manager-rename"
                  onSubmit={(event) => {
                    event.preventDefault();
                    manager.rename();
                  }}
                >
                  <input
                    className="text-field"
                    maxLength={120}
                    aria-label={t("Название папки")}
                    value={state.renameText}
                    onChange={(event) => manager.edit({ renameText: event.target.value })}
                  />
                  <button
                    type="submit"
                    className="dialog-button"
                    disabled={!canRename(library.folders, selected.id, state.renameText)}
                  >
                    {t("ПЕРЕИМЕНОВАТЬ")}
                  </button>
                </form>
                <div className="folder-manager-order" role="group" aria-label={t("Порядок папок")}>
                  <button
                    type="button"
                    className="dialog-button"
                    title={t("Отметить все публикации папки прочитанными")}
                    disabled={count(selected.id).unread === 0}
                    onClick={() => manager.markRead()}
                  >
                    <span aria-hidden="true">✓ </span>
                    {t("ОТМЕТИТЬ ПРОЧИТАННЫМ")}
                  </button>
                  <button
                    type="button"
                    className="dialog-button"
                    title={t("Выше")}
                    aria-label={t("Выше")}
                    disabled={index <= 0}
                    onClick={() => manager.shift(-1)}
                  >
                    ↑
                  </button>
                  <button
                    type="button"
                    className="dialog-button"
                    title={t("Ниже")}
                    aria-label={t("Ниже")}
                    disabled={index < 0 || index >= folders.length - 1}
                    onClick={() => manager.shift(1)}
                  >
                    ↓
                  </button>
                  <button type="button" className="dialog-button danger" onClick={() => void manager.remove()}>
                    {t("УДАЛИТЬ")}
                  </button>
                </div>
              </>
            ) : null}
            <div className="folder-manager-tools">
              <input
                className="text-field"
                type="search"
                placeholder={t("Поиск источников…")}
                aria-label={t("Поиск источников…")}
                value={state.search}
                onChange={(event) => manager.edit({ search: event.target.value })}
              />
              <button
                type="button"
                className="dialog-button"
                aria-pressed={allTicked}
                disabled={listed.length === 0}
                onClick={() => manager.tickAll()}
              >
                {t("ВЫБРАТЬ ВСЕ")}
              </button>
            </div>
            {listed.length === 0 ? (
              <p className="folder-manager-empty">
                {state.search.trim() !== "" ? t("Ничего не найдено") : t("В этой папке нет источников")}
              </p>
            ) : (
              <ul className="folder-manager-feeds">
                {listed.map((feed) => {
                  const ticked = state.ticked.has(feed.id);
                  return (
                    <li key={feed.id}>
                      <button
                        type="button"
                        role="checkbox"
                        aria-checked={ticked}
                        className={`dialog-choice folder-manager-feed${ticked ? " ticked" : ""}`}
                        onClick={() => manager.tick(feed.id)}
                      >
                        <span className="folder-manager-check" aria-hidden="true">
                          {ticked ? "✓" : ""}
                        </span>
                        <SourceGlyph icon={feed.icon} color={feed.color} faviconUrl={feed.useFavicon ? feed.faviconUrl : ""} />
                        <span className="folder-manager-entry-text">
                          <b>{feed.name}</b>
                          <small>{siteHost(feed.siteUrl).replace(/^www\./, "")}</small>
                        </span>
                        <span className={`folder-manager-status${feed.status === "error" ? " failed" : ""}`}>
                          {feed.status === "error" ? t("ОШИБКА") : t("АКТИВЕН")}
                        </span>
                      </button>
                    </li>
                  );
                })}
              </ul>
            )}
            <div className="folder-manager-move">
              <span className="folder-manager-selected">{t("ВЫБРАНО: {count}", { count: state.ticked.size })}</span>
              <label className="folder-manager-target">
                <span>{t("ПЕРЕМЕСТИТЬ В")}</span>
                <select
                  className="text-field"
                  value={state.target}
                  onChange={(event) => manager.edit({ target: event.target.value })}
                >
                  {moveTargets(library.folders, state.selectedId).map((target) => (
                    <option key={target.id || "none"} value={target.id}>
                      {target.name ?? t("Без папки")}
                    </option>
                  ))}
                </select>
              </label>
              <button
                type="button"
                className="dialog-button primary"
                disabled={!canMove(state.ticked, state.target, state.selectedId)}
                onClick={() => manager.move()}
              >
                {t("ПЕРЕМЕСТИТЬ")}
              </button>
            </div>
          </section>
        </div>
        {state.error !== "" ? (
          <p className="form-error folder-manager-error" role="alert">
            <b aria-hidden="true">!</b> {state.error}
          </p>
        ) : null}
        <footer className="dialog-actions folder-manager-footer">
          <small>{t("Удаление папки не удаляет подписки и публикации.")}</small>
          <button type="button" className="dialog-button" onClick={() => manager.close()}>
            {t("ЗАКРЫТЬ")}
          </button>
        </footer>
      </div>
    </div>
  );
}
