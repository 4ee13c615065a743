// The add-source dialog: an address (site or feed), an optional folder with suggestions, the look
// of the new source and whether its existing articles count as read.

import { useCallback, useEffect, useRef, useState } from "react";
import type { Snapshot } from "../library/records";
import { sortFolders } from "../library/folders";
import { localeTag } from "../texts/translate";
import type { Texts } from "../texts/useTexts";
import { SourceGlyph } from "../media/MediaImage";
import { AppearancePicker } from "../sources/AppearancePicker";
import { usePointerOutside } from "../feedback/usePointerOutside";
import type { AddSourceController, AddSourceState } from "./addSourceController";
import "./addSource.css";

export interface AddSourceDialogProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly addSource: AddSourceController;
  readonly dialog: AddSourceState;
}

export function AddSourceDialog({ texts, library, addSource, dialog }: AddSourceDialogProps) {
  const { t } = texts;
  const { form, busy, error } = dialog;
  const [suggestionsOpen, setSuggestionsOpen] = useState(false);
  const address = useRef<HTMLInputElement | null>(null);
  const combo = useRef<HTMLDivElement | null>(null);
  const closeSuggestions = useCallback(() => setSuggestionsOpen(false), []);
  usePointerOutside(combo, suggestionsOpen, closeSuggestions);
  useEffect(() => address.current?.focus(), []);

  const tag = localeTag(texts.locale);
  const query = form.folder.trim().toLocaleLowerCase(tag);
  const folders = sortFolders(library.folders);
  const matches = folders.filter((folder) => folder.name.toLocaleLowerCase(tag).includes(query));
  const close = () => addSource.close();

  return (
    <div className="modal-backdrop">
      {/* A site address such as example.com is welcome (the host adds its scheme), so the browser's
          own address check must not refuse the form before the host has seen it. */}
      <form
        className="dialog add-source-dialog"
        noValidate
        role="dialog"
        aria-modal="true"
        aria-labelledby="add-source-title"
        onSubmit={(event) => {
          event.preventDefault();
          void addSource.submit();
        }}
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          event.stopPropagation();
          if (suggestionsOpen) setSuggestionsOpen(false);
          else close();
        }}
      >
        <header className="dialog-title">
          <span id="add-source-title">
            <span aria-hidden="true">＋ </span>
            {t("ДОБАВИТЬ ИСТОЧНИК")}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={close}>
            ×
          </button>
        </header>
        <div className="add-source-body">
          <p className="add-source-intro">
            <span className="add-source-mark" aria-hidden="true">
              RSS
            </span>
            <span>{t("Укажите адрес сайта или RSS/Atom. Если указан сайт, _kavri найдёт доступную ленту.")}</span>
          </p>
          <label className="field-label" htmlFor="add-source-address">
            {t("Адрес сайта или ленты:")}
          </label>
          <input
            id="add-source-address"
            ref={address}
            className="text-field"
            type="url"
            inputMode="url"
            spellCheck={false}
            placeholder="https://example.com/feed.xml"
            value={form.address}
            disabled={busy}
            onChange={(event) => addSource.edit({ address: event.target.value })}
          />
          <label className="field-label" htmlFor="add-source-folder">
            {t("Папка")} <small>{t("(необязательно)")}</small>:
          </label>
          <div className="combo" ref={combo}>
            <input
              id="add-source-folder"
              className="text-field"
              role="combobox"
              aria-expanded={suggestionsOpen}
              aria-controls="add-source-folders"
              maxLength={120}
              placeholder={t("Например: Технологии")}
              value={form.folder}
              disabled={busy}
              onFocus={() => setSuggestionsOpen(true)}
              onChange={(event) => {
                addSource.edit({ folder: event.target.value });
                setSuggestionsOpen(true);
              }}
              onKeyDown={(event) => {
                if (event.key === "ArrowDown") {
                  event.preventDefault();
                  setSuggestionsOpen(true);
                }
              }}
            />
            <button
              type="button"
              className="combo-toggle"
              aria-label={t("Показать существующие папки")}
              disabled={busy}
              onClick={() => setSuggestionsOpen((open) => !open)}
            >
              ▼
            </button>
            {suggestionsOpen ? (
              <div className="combo-list" id="add-source-folders" role="listbox">
                {matches.length === 0 ? (
                  <p className="combo-note">
                    {query === ""
                      ? t("Существующих папок пока нет")
                      : `${t("Будет создана новая папка")} «${form.folder.trim()}»`}
                  </p>
                ) : (
                  matches.map((folder) => {
                    const equal = folder.name.toLocaleLowerCase(tag) === query;
                    return (
                      <button
                        type="button"
                        role="option"
                        aria-selected={equal}
                        key={folder.id}
                        className={`combo-option${equal ? " active" : ""}`}
                        onClick={() => {
                          addSource.edit({ folder: folder.name });
                          setSuggestionsOpen(false);
                        }}
                      >
                        <span aria-hidden="true">{equal ? "✓" : "▰"}</span> {folder.name}
                      </button>
                    );
                  })
                )}
              </div>
            ) : null}
          </div>
          <span className="field-label">{t("Оформление источника:")}</span>
          <div className="add-source-look">
            <div className="add-source-preview">
              <SourceGlyph icon={form.icon} color={form.color} />
              <span>
                <small>{t("ПРЕДПРОСМОТР")}</small>
                <b>{t("НОВЫЙ ИСТОЧНИК")}</b>
              </span>
            </div>
            <AppearancePicker
              texts={texts}
              icon={form.icon}
              color={form.color}
              disabled={busy}
              onIcon={(icon) => addSource.edit({ icon, useFavicon: false })}
              onColor={(color) => addSource.edit({ color })}
            />
          </div>
          <label className="check-field">
            <input
              type="checkbox"
              checked={form.useFavicon}
              disabled={busy}
              onChange={(event) => addSource.edit({ useFavicon: event.target.checked })}
            />
            {t("Использовать иконку сайта, если она найдётся")}
          </label>
          <label className="check-field">
            <input
              type="checkbox"
              checked={form.markRead}
              disabled={busy}
              onChange={(event) => addSource.edit({ markRead: event.target.checked })}
            />
            {t("Пометить уже опубликованные записи прочитанными")}
          </label>
          {error !== "" ? (
            <p className="form-error" role="alert">
              <b aria-hidden="true">!</b> {error}
            </p>
          ) : null}
          <p className="form-note">
            <b aria-hidden="true">i</b> {t("Подписка и загруженные публикации сохраняются на этом компьютере.")}
          </p>
        </div>
        <footer className="dialog-actions">
          <button type="submit" className="dialog-button primary" disabled={busy}>
            {busy ? t("ИЩУ ЛЕНТУ…") : t("НАЙТИ И ДОБАВИТЬ")}
          </button>
          <button type="button" className="dialog-button" disabled={busy} onClick={close}>
            {t("ОТМЕНА")}
          </button>
        </footer>
      </form>
    </div>
  );
}
