import type { MouseEvent } from "react";
import type { Texts } from "../texts/useTexts";
import type { Theme } from "../library/records";

export interface TitleBarProps {
  readonly texts: Texts;
  readonly theme: Theme;
  readonly pickerOpen: boolean;
  readonly onStartDrag: () => void;
  readonly onToggleMaximize: () => void;
  readonly onMinimize: () => void;
  readonly onClose: () => void;
  readonly onToggleLocale: () => void;
  readonly onTogglePicker: () => void;
  readonly onToggleTheme: () => void;
}

/** A press on the caption (not on its buttons) moves the window; a double click maximises it. */
function isDragPress(event: MouseEvent): boolean {
  return event.button === 0 && !(event.target as HTMLElement).closest("button");
}

export function TitleBar(props: TitleBarProps) {
  const { t, pair, locale } = props.texts;
  return (
    <header
      className="title-bar"
      data-drag-region=""
      onMouseDown={(event) => {
        if (isDragPress(event) && event.detail === 1) props.onStartDrag();
      }}
      onDoubleClick={(event) => {
        if (isDragPress(event)) props.onToggleMaximize();
      }}
    >
      <div className="title-bar-left" data-drag-region="">
        <span className="title-badge" data-drag-region="">
          Каври
        </span>
        <strong className="title-caption" data-drag-region="">
          _kavri.exe
        </strong>
      </div>
      <div className="title-bar-right">
        <button
          type="button"
          className="title-button language-switch"
          title={pair("Switch to English", "Переключить на русский")}
          onClick={props.onToggleLocale}
        >
          <span>A/Я</span> <b>{locale === "en" ? "EN" : "RU"}</b>
        </button>
        <button
          type="button"
          className={`title-button scheme-gallery-button${props.pickerOpen ? " pressed" : ""}`}
          title={t("Выбрать цветовую схему")}
          aria-pressed={props.pickerOpen}
          onClick={props.onTogglePicker}
        >
          <span aria-hidden="true">◈</span> <span className="title-button-label">{t("ТЕМЫ")}</span>
        </button>
        <button
          type="button"
          className="title-button theme-switch"
          aria-label={t("Переключить цветовую тему")}
          onClick={props.onToggleTheme}
        >
          {props.theme === "light" ? (
            <>
              <span aria-hidden="true">◐</span> <span className="title-button-label">{t("ТЁМНАЯ")}</span>
            </>
          ) : (
            <>
              <span aria-hidden="true">◑</span> <span className="title-button-label">{t("СВЕТЛАЯ")}</span>
            </>
          )}
        </button>
        <div className="caption-buttons">
          <button
            type="button"
            className="title-button caption-button"
            aria-label={t("Свернуть")}
            title={t("Свернуть")}
            onClick={props.onMinimize}
          >
            _
          </button>
          <button
            type="button"
            className="title-button caption-button"
            aria-label={t("Развернуть")}
            title={t("Развернуть")}
            onClick={props.onToggleMaximize}
          >
            □
          </button>
          <button
            type="button"
            className="title-button caption-button caption-close"
            aria-label={t("Закрыть")}
            title={t("Закрыть")}
            onClick={props.onClose}
          >
            ×
          </button>
        </div>
      </div>
    </header>
  );
}
