// The website zoom of Site mode: a step down, the value (which resets to the interface's scale)
// and a step up.

import type { Texts } from "../texts/useTexts";

export interface ZoomControlProps {
  readonly texts: Texts;
  readonly zoom: number;
  /** The zoom is the source's own, or in safe mode differs from the interface's scale. */
  readonly overridden: boolean;
  readonly onStep: (step: number) => void;
  readonly onReset: () => void;
}

export function ZoomControl({ texts, zoom, overridden, onStep, onReset }: ZoomControlProps) {
  const { t } = texts;
  const percent = Math.round(zoom * 100);
  return (
    <div className="website-zoom-control" role="group" aria-label={t("Масштаб сайта")}>
      <button
        type="button"
        className="win-button"
        disabled={zoom <= 0.5}
        title={t("Уменьшить сайт")}
        aria-label={t("Уменьшить сайт")}
        onClick={() => onStep(-1)}
      >
        {"\u2212"}
      </button>
      <button
        type="button"
        className={`win-button website-zoom-value${overridden ? " overridden" : ""}`}
        title={t("Сбросить к масштабу интерфейса KAVRI")}
        aria-label={t("Масштаб сайта {percent} процентов. Сбросить к масштабу интерфейса", { percent })}
        onClick={onReset}
      >
        {`${t("САЙТ")}\u00a0${percent}%`}
      </button>
      <button
        type="button"
        className="win-button"
        disabled={zoom >= 3}
        title={t("Увеличить сайт")}
        aria-label={t("Увеличить сайт")}
        onClick={() => onStep(1)}
      >
        {"\uff0b"}
      </button>
    </div>
  );
}
