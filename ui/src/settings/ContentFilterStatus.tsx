// The Site-mode section's filter-list block: which lists the content blocker uses, when they were
// last downloaded, what it blocked on the current page, the forced update and its failure.

import type { ContentBlockerStatus } from "../host/hostClient";
import { localeTag } from "../texts/translate";
import type { Texts } from "../texts/useTexts";

export interface ContentFilterStatusProps {
  readonly texts: Texts;
  readonly status: ContentBlockerStatus;
  readonly updating: boolean;
  readonly filterError: string;
  readonly onUpdate: () => void;
}

function updatedText(texts: Texts, updatedAt: string | null): string {
  const time = updatedAt === null ? Number.NaN : Date.parse(updatedAt);
  if (!Number.isFinite(time)) return texts.t("Полные списки загрузятся автоматически при доступе к сети");
  const shown = new Date(time).toLocaleString(localeTag(texts.locale), { dateStyle: "short", timeStyle: "short" });
  return `${texts.t("Обновлено")}: ${shown}`;
}

export function ContentFilterStatus({ texts, status, updating, filterError, onUpdate }: ContentFilterStatusProps) {
  const { t } = texts;
  const tag = localeTag(texts.locale);
  const lists =
    status.source === "downloaded"
      ? t("{count} списка · {rules} правил", {
          count: status.filterNames.length,
          rules: status.ruleCount.toLocaleString(tag),
        })
      : // The built-in set is fixed: its count is stated, not taken from the answer.
        t("Встроенный резервный список · 23 правила");
  return (
    <div className="content-filter-status" aria-live="polite">
      <div className="content-filter-lines">
        <b>{t("СПИСКИ ФИЛЬТРАЦИИ")}</b>
        <span>{lists}</span>
        <span>{updatedText(texts, status.updatedAt)}</span>
        <span>{t("Заблокировано на текущей странице: {count}", { count: status.blockedRequests.toLocaleString(tag) })}</span>
      </div>
      <button type="button" className="win-button dialog-button content-filter-update" disabled={updating} onClick={onUpdate}>
        {t(updating ? "ОБНОВЛЕНИЕ..." : "ОБНОВИТЬ ФИЛЬТРЫ")}
      </button>
      {filterError !== "" ? (
        <p className="content-filter-error" role="alert">
          {"! "}
          {filterError}
        </p>
      ) : null}
    </div>
  );
}
