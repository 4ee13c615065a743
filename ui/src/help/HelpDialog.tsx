// The help dialog: what the program is, and its keyboard shortcuts with whether they are on.

import type { Texts } from "../texts/useTexts";
import "./help.css";

export interface HelpDialogProps {
  readonly texts: Texts;
  readonly hotkeysEnabled: boolean;
  readonly onClose: () => void;
}

/** The shortcuts as the help lists them: the key and what it does, in both languages. */
export const HELP_SHORTCUTS: ReadonlyArray<readonly [key: string, russian: string, english: string]> = [
  ["Ctrl+N", "добавить RSS-источник", "add an RSS feed"],
  ["Ctrl+K", "перейти к поиску", "focus search"],
  ["F5", "обновить все источники", "refresh all feeds"],
  ["F", "избранное для выбранной статьи", "toggle favorite for selected article"],
  ["L", "прочитать позже для выбранной статьи", "toggle read later for selected article"],
  ["M", "прочитано / не прочитано", "toggle read / unread"],
  ["Esc", "закрыть меню или окно", "close a menu or dialog"],
  ["Alt+F4", "закрыть приложение", "close the application"],
];

export function HelpDialog({ texts, hotkeysEnabled, onClose }: HelpDialogProps) {
  const { t, pair } = texts;
  return (
    <div className="modal-backdrop">
      <div className="dialog tall-dialog help-dialog" role="dialog" aria-modal="true" aria-labelledby="help-title">
        <header className="dialog-title">
          <span id="help-title">
            <span aria-hidden="true">? </span>
            {t("СПРАВКА")}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={onClose}>
            ×
          </button>
        </header>
        <div className="help-body">
          <section className="help-section" aria-labelledby="help-about">
            <h3 id="help-about">{t("О программе")}</h3>
            <div className="help-card">
              <span className="title-badge">_kavri</span>
              <small>{t("ЛОКАЛЬНЫЙ RSS/ATOM-РИДЕР ДЛЯ LINUX")}</small>
            </div>
            <p>{t("_kavri создан для подписки, чтения и организации публикаций из разных источников в одной ленте.")}</p>
            <p>
              {t(
                "Приложение следует принципу local-first: подписки, публикации, папки, отметки и настройки хранятся на устройстве пользователя.",
              )}
            </p>
            <p>
              {pair(
                "Программа распространяется бесплатно и без гарантий. Она использует открытые компоненты: GTK, WebKitGTK, SQLite, libcurl, libxml2, gumbo, React, Mozilla Readability, DOMPurify, Dark Reader и шрифты PT Mono, IBM Plex Mono и JetBrains Mono под лицензией SIL Open Font License 1.1.",
                "The program is free of charge and comes without warranty. It uses open components: GTK, WebKitGTK, SQLite, libcurl, libxml2, gumbo, React, Mozilla Readability, DOMPurify, Dark Reader, and the PT Mono, IBM Plex Mono and JetBrains Mono fonts under the SIL Open Font License 1.1.",
              )}
            </p>
          </section>
          <section className="help-section" aria-labelledby="help-keys">
            <h3 id="help-keys">{t("Горячие клавиши")}</h3>
            <p className="help-status">
              {hotkeysEnabled ? t("Горячие клавиши сейчас включены.") : t("Горячие клавиши сейчас отключены в настройках.")}
            </p>
            <dl className={`help-shortcuts${hotkeysEnabled ? "" : " shortcuts-disabled"}`}>
              {HELP_SHORTCUTS.map(([key, russian, english]) => (
                <div className="help-shortcut" key={key}>
                  <dt>
                    <kbd>{key}</kbd>
                  </dt>
                  <dd>{pair(russian, english)}</dd>
                </div>
              ))}
            </dl>
          </section>
        </div>
        <footer className="dialog-actions help-footer">
          <small>
            {["_kavri.exe", "v3.0.4", "Accessibility & Performance", pair("бесплатно, без гарантий", "free, no warranty")].join(
              " · ",
            )}
          </small>
          <button type="button" className="dialog-button" onClick={onClose}>
            {t("ЗАКРЫТЬ")}
          </button>
        </footer>
      </div>
    </div>
  );
}
