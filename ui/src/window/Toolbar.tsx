import type { ReactNode } from "react";
import type { Texts } from "../texts/useTexts";
import { TEXT_SCALE } from "../library/uiSettings";

export interface ToolbarProps {
  readonly texts: Texts;
  readonly textScale: number;
  readonly markReadLabel: string;
  readonly listEmpty: boolean;
  readonly onAddSource?: () => void;
  readonly onRefresh?: () => void;
  readonly onMarkRead?: () => void;
  readonly onStepTextScale: (direction: 1 | -1) => void;
  readonly onResetTextScale: () => void;
  /** The search box and the date filter, at the toolbar's end. */
  readonly extra?: ReactNode;
}

export function Toolbar(props: ToolbarProps) {
  const { t } = props.texts;
  const percent = Math.round(props.textScale * 100);
  return (
    <div className="toolbar" role="toolbar">
      <button type="button" className="toolbar-button primary" disabled={!props.onAddSource} onClick={props.onAddSource}>
        <span aria-hidden="true">＋</span> {t("ДОБАВИТЬ ИСТОЧНИК")}
      </button>
      <button type="button" className="toolbar-button" disabled={!props.onRefresh} onClick={props.onRefresh}>
        <span aria-hidden="true">↻</span> {t("ОБНОВИТЬ ЛЕНТУ")}
      </button>
      <button
        type="button"
        className="toolbar-button desktop-only"
        disabled={props.listEmpty || !props.onMarkRead}
        onClick={props.onMarkRead}
      >
        <span aria-hidden="true">✓</span> {props.markReadLabel}
      </button>
      <div className="text-size-group" role="group" aria-label={t("Масштаб текста во всех колонках")}>
        <button
          type="button"
          className="toolbar-button text-size-step"
          aria-label={t("Уменьшить текст")}
          title={t("Уменьшить текст")}
          disabled={props.textScale <= TEXT_SCALE.min}
          onClick={() => props.onStepTextScale(-1)}
        >
          −
        </button>
        <button
          type="button"
          className="toolbar-button text-size-value"
          title={t("Сбросить масштаб текста")}
          aria-label={t("Масштаб текста {percent} процентов. Сбросить", { percent })}
          onClick={props.onResetTextScale}
        >
          {`A\u00a0${percent}%`}
        </button>
        <button
          type="button"
          className="toolbar-button text-size-step"
          aria-label={t("Увеличить текст")}
          title={t("Увеличить текст")}
          disabled={props.textScale >= TEXT_SCALE.max}
          onClick={() => props.onStepTextScale(1)}
        >
          ＋
        </button>
      </div>
      {props.extra}
    </div>
  );
}
