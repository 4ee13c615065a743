// The toolbar's date filter: a button with the current choice, and a popover with quick choices
// and a month calendar that marks the days the local library has articles for.

import { useCallback, useMemo, useRef } from "react";
import type { Locale } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { usePointerOutside } from "../feedback/usePointerOutside";
import { calendarCells, dateFilterLabel, monthHeading, WEEKDAY_HEADERS } from "./dateFilter";
import type { DateFilter } from "./dateFilter";
import { dateKeyOf } from "./dateKey";
import "./search.css";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export interface DateFilterControlProps {
  readonly texts: Texts;
  readonly filter: DateFilter;
  readonly open: boolean;
  /** The page's clock: the calendar marks its today. */
  readonly clock: Clock;
  readonly month: number;
  readonly dayCounts: ReadonlyMap<string, number>;
  readonly onToggle: () => void;
  readonly onClose: () => void;
  readonly onChoose: (filter: DateFilter) => void;
  readonly onShiftMonth: (by: number) => void;
}

const QUICK: ReadonlyArray<[DateFilter["mode"], string]> = [
  ["any", "ЛЮБАЯ"],
  ["today", "СЕГОДНЯ"],
  ["yesterday", "ВЧЕРА"],
  ["last7", "7 ДНЕЙ"],
];

function dayTitle(count: number, locale: Locale): string {
  if (count > 0) return locale === "en" ? `Articles: ${count}` : `Публикаций: ${count}`;
  return locale === "en" ? "No local articles" : "Нет локальных публикаций";
}

export function DateFilterControl(props: DateFilterControlProps) {
  const { texts, filter, open, month, dayCounts } = props;
  const { t } = texts;
  const control = useRef<HTMLDivElement | null>(null);
  const onClose = props.onClose;
  const close = useCallback(() => onClose(), [onClose]);
  usePointerOutside(control, open, close);
  const monthDate = useMemo(() => new Date(month), [month]);
  const cells = useMemo(() => calendarCells(monthDate), [monthDate]);
  const today = dateKeyOf(currentDate(props.clock));
  const active = filter.mode !== "any";
  return (
    <div className="date-filter" ref={control}>
      <button
        type="button"
        className={`toolbar-button date-filter-button${active ? " pressed" : ""}`}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-pressed={active}
        onClick={props.onToggle}
      >
        <span aria-hidden="true">▣</span> {dateFilterLabel(filter, texts.locale)} <span aria-hidden="true">▾</span>
      </button>
      {active ? (
        <button
          type="button"
          className="toolbar-button date-filter-clear"
          aria-label={t("Сбросить дату")}
          onClick={() => props.onChoose({ mode: "any" })}
        >
          ×
        </button>
      ) : null}
      {open ? (
        <div className="date-popover" role="dialog" aria-label={t("Выбор даты")}>
          <div className="date-quick">
            {QUICK.map(([mode, label]) => (
              <button
                type="button"
                key={mode}
                className={`date-quick-button${filter.mode === mode ? " active" : ""}`}
                aria-pressed={filter.mode === mode}
                onClick={() => props.onChoose({ mode } as DateFilter)}
              >
                {t(label)}
              </button>
            ))}
          </div>
          <div className="calendar-heading">
            <button
              type="button"
              className="calendar-step"
              aria-label={t("Предыдущий месяц")}
              onClick={() => props.onShiftMonth(-1)}
            >
              ◀
            </button>
            <b>{monthHeading(monthDate, texts.locale)}</b>
            <button
              type="button"
              className="calendar-step"
              aria-label={t("Следующий месяц")}
              onClick={() => props.onShiftMonth(1)}
            >
              ▶
            </button>
          </div>
          <div className="calendar-grid">
            {WEEKDAY_HEADERS[texts.locale].map((day) => (
              <span className="calendar-weekday" key={day}>
                {day}
              </span>
            ))}
            {cells.map((cell, index) => {
              if (cell.kind === "blank") return <span className="calendar-blank" key={`blank-${index}`} />;
              const count = dayCounts.get(cell.key) ?? 0;
              const selected = filter.mode === "exact" && filter.date === cell.key;
              const classes = [
                "calendar-day",
                selected ? "selected" : "",
                cell.key === today ? "today" : "",
                count > 0 ? "has-articles" : "",
              ];
              return (
                <button
                  type="button"
                  key={cell.key}
                  className={classes.filter(Boolean).join(" ")}
                  title={dayTitle(count, texts.locale)}
                  aria-pressed={selected}
                  onClick={() => props.onChoose({ mode: "exact", date: cell.key })}
                >
                  {cell.day}
                  {count > 0 ? <i className="calendar-dot" aria-hidden="true" /> : null}
                </button>
              );
            })}
          </div>
          <p className="calendar-note">{t("Поиск по локальному архиву _kavri")}</p>
        </div>
      ) : null}
    </div>
  );
}
