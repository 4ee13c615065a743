// The cache section of the data dialog: the totals, the meter and the breakdown, the limit slider,
// the notes, and the three buttons; and the confirmation of its two clearings.

import type { Texts } from "../texts/useTexts";
import type { CacheBudget, CacheBudgetState, CacheConfirmation } from "./cacheBudget";
import { CACHE_LIMITS_MB, cacheLimitLabel, formatByteSize, limitAtIndex, limitIndex } from "./readerCache";

export interface CacheSectionProps {
  readonly texts: Texts;
  readonly cache: CacheBudget;
  readonly state: CacheBudgetState;
  readonly limitMb: number;
  /** Another data operation of the dialog is running. */
  readonly busy: boolean;
}

export function CacheSection({ texts, cache, state, limitMb, busy }: CacheSectionProps) {
  const { t, locale } = texts;
  const numbers = cache.numbers();
  const size = (bytes: number) => formatByteSize(bytes, locale);
  const { browser, measuring, operation } = state;
  const running = busy || operation !== "";
  const limitLabel = cacheLimitLabel(limitMb, locale);
  const breakdown: Array<[string, number]> = [
    ["КОПИИ СТАТЕЙ", numbers.readerCopies],
    ["СТРАНИЦЫ И ИЗОБРАЖЕНИЯ", browser.browserHttpBytes],
    ["КОД САЙТОВ", browser.browserCodeBytes],
    ["ГРАФИЧЕСКИЙ КЭШ", browser.browserGpuBytes],
    ["ФОНОВЫЕ ДАННЫЕ", browser.browserServiceBytes],
    ["ДАННЫЕ САЙТОВ", browser.browserSiteDataBytes],
  ];
  return (
    <section className="data-section cache-section" aria-labelledby="cache-section-title">
      <h3 id="cache-section-title">
        <span aria-hidden="true">▤ </span>
        {t("КЭШ ПРИЛОЖЕНИЯ")}
      </h3>
      <p className="data-section-note">
        {t(
          "Временные копии полных статей и файлы основного и встроенного браузеров. Подписки, история и отметки хранятся отдельно.",
        )}
      </p>
      <div className="cache-totals">
        <b>
          {t("КЭШ")} <output>{measuring ? t("СЧИТАЮ…") : size(numbers.counted)}</output>
        </b>
        <small>
          {t("С ДАННЫМИ САЙТОВ")}: {size(numbers.withSiteData)}
        </small>
      </div>
      <div className="cache-meter" aria-hidden="true">
        <i style={{ width: `${numbers.meterFill}%` }} />
      </div>
      <dl className="cache-breakdown">
        {breakdown.map(([label, bytes]) => (
          <div key={label}>
            <dt>{t(label)}</dt>
            <dd>{size(bytes)}</dd>
          </div>
        ))}
      </dl>
      <p className="cache-limit">
        {t("МАКСИМАЛЬНЫЙ ОБЪЁМ")} <b>{limitLabel}</b>
      </p>
      <input
        className="cache-slider"
        type="range"
        min={0}
        max={CACHE_LIMITS_MB.length - 1}
        step={1}
        value={limitIndex(limitMb)}
        aria-label={t("Максимальный объём локального кэша")}
        aria-valuetext={limitLabel}
        disabled={running}
        onChange={(event) => cache.setLimit(limitAtIndex(Number(event.target.value)))}
      />
      <div className="cache-slider-labels" aria-hidden="true">
        {CACHE_LIMITS_MB.map((limit) => (
          <span key={limit}>{cacheLimitLabel(limit, locale)}</span>
        ))}
      </div>
      <ul className="cache-notes">
        <li>{t("При достижении лимита сначала удаляются старые копии статей, затем временные файлы встроенного браузера.")}</li>
        <li>{t("Файлы cookie, параметры сайтов и данные входа хранятся отдельно и удаляются только вручную.")}</li>
        <li>{t("Лента, отметки, избранное, список «Прочитать позже», папки и настройки не затрагиваются.")}</li>
      </ul>
      <div className="data-actions">
        <button type="button" className="dialog-button" disabled={running || measuring} onClick={() => void cache.refreshSize()}>
          {measuring ? t("СЧИТАЮ…") : t("↻ ОБНОВИТЬ РАЗМЕР")}
        </button>
        <button
          type="button"
          className="dialog-button"
          disabled={running || measuring || numbers.counted === 0}
          onClick={() => cache.askConfirmation("cache")}
        >
          {operation === "cache-clear" ? t("ОЧИЩАЮ…") : t("ОЧИСТИТЬ КЭШ")}
        </button>
        <button
          type="button"
          className="dialog-button danger"
          disabled={running || measuring || browser.browserProfileBytes === 0}
          onClick={() => cache.askConfirmation("site-data")}
        >
          {operation === "site-data-clear" ? t("УДАЛЯЮ…") : t("УДАЛИТЬ ДАННЫЕ САЙТОВ")}
        </button>
      </div>
    </section>
  );
}

const CONFIRMATIONS = {
  cache: {
    danger: false,
    title: "ОЧИСТИТЬ ЛОКАЛЬНЫЙ КЭШ?",
    icon: "i",
    message:
      "Будут удалены копии статей и временные файлы встроенного браузера. При следующем открытии полный текст потребуется загрузить заново.",
    remains: [
      "Подписки и папки останутся",
      "История, отметки «прочитано», избранное и очередь чтения останутся",
      "Темы, язык и остальные настройки останутся",
    ],
    note: "Файлы cookie, параметры сайтов и данные входа останутся на месте.",
    confirm: "ОЧИСТИТЬ КЭШ",
  },
  "site-data": {
    danger: true,
    title: "УДАЛИТЬ ДАННЫЕ САЙТОВ?",
    icon: "!",
    message: "Будут удалены файлы cookie, параметры сайтов, данные входа и временные файлы встроенного браузера.",
    remains: [
      "Подписки, папки и публикации останутся",
      "Избранное, очередь чтения и статусы останутся",
      "Настройки _kavri останутся",
    ],
    note: "При следующем открытии сайтов баннеры cookie и формы входа могут появиться снова.",
    confirm: "УДАЛИТЬ ДАННЫЕ САЙТОВ",
  },
} as const;

export interface CacheConfirmationProps {
  readonly texts: Texts;
  readonly kind: Exclude<CacheConfirmation, "">;
  readonly busy: boolean;
  readonly onConfirm: () => void;
  readonly onClose: () => void;
}

export function CacheConfirmationDialog({ texts, kind, busy, onConfirm, onClose }: CacheConfirmationProps) {
  const { t } = texts;
  const look = CONFIRMATIONS[kind];
  return (
    <div className="modal-backdrop destructive-backdrop">
      <div
        className={`dialog destructive-dialog${look.danger ? " is-danger" : ""}`}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="destructive-title"
        aria-describedby="destructive-message"
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          event.stopPropagation();
          onClose();
        }}
      >
        <header className="dialog-title">
          <span id="destructive-title">
            <span aria-hidden="true">! </span>
            {t(look.title)}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={onClose}>
            ×
          </button>
        </header>
        <div className="confirmation-body">
          <span className="confirmation-mark" aria-hidden="true">
            {look.icon}
          </span>
          <div>
            <p id="destructive-message">{t(look.message)}</p>
            <ul className="destructive-remains">
              {look.remains.map((line) => (
                <li key={line}>{t(line)}</li>
              ))}
            </ul>
            <p className="destructive-note">{t(look.note)}</p>
          </div>
        </div>
        <footer className="dialog-actions">
          <button
            type="button"
            className={look.danger ? "dialog-button danger-button danger" : "dialog-button dialog-primary primary"}
            disabled={busy}
            onClick={onConfirm}
          >
            {t(look.confirm)}
          </button>
          <button type="button" className="dialog-button" disabled={busy} onClick={onClose}>
            {t("ОТМЕНА")}
          </button>
        </footer>
      </div>
    </div>
  );
}
