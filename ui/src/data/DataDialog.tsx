// The data dialog: what the local database holds, the caches with their budget, the backup, the
// OPML exchange, the daily automatic backup and the reset, one operation at a time. While one runs
// every control is disabled, so the dialog cannot be closed under it.

import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { Snapshot } from "../library/records";
import { localeTag } from "../texts/translate";
import type { Texts } from "../texts/useTexts";
import type { DataController, DataOperation } from "./dataController";
import type { CacheBudget } from "../reader/cacheBudget";
import { CacheConfirmationDialog, CacheSection } from "../reader/CacheSection";
import { libraryCounts } from "../library/libraryCounts";
import type { ResetController, ResetDialogState } from "../storage/resetController";
import { ResetSection } from "../storage/ResetSection";
import { ResetDialog } from "../storage/ResetDialog";
import { useScrollIntoViewWhenShown } from "../feedback/useScrollIntoView";
import "./data.css";

export interface DataDialogProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  /** Followed by the dialog itself: its steps draw the dialog alone. */
  readonly data: DataController;
  readonly cache: CacheBudget;
  readonly reset: ResetController;
  readonly resetState: ResetDialogState;
}

/** A step of an operation is named once the operation has run this long. */
export const PROGRESS_AFTER_MS = 1000;

/** Whether RUNNING has been true for at least PROGRESS_AFTER_MS without a break. */
function useRunningLong(running: boolean): boolean {
  const [long, setLong] = useState(false);
  useEffect(() => {
    if (!running) {
      setLong(false);
      return;
    }
    const timer = setTimeout(() => setLong(true), PROGRESS_AFTER_MS);
    return () => clearTimeout(timer);
  }, [running]);
  return long;
}

function lastBackupText(texts: Texts, lastBackupAt: string | null): string {
  const time = lastBackupAt === null ? Number.NaN : Date.parse(lastBackupAt);
  if (!Number.isFinite(time)) return texts.t("Автоматических копий ещё не было.");
  const date = new Date(time).toLocaleString(localeTag(texts.locale), { dateStyle: "medium", timeStyle: "short" });
  return texts.t("Последняя копия: {date}", { date });
}

export function DataDialog({ texts, library, data, cache, reset, resetState }: DataDialogProps) {
  const { t } = texts;
  const { operation, error, progress } = useSyncExternalStore(data.subscribe, data.get);
  const runningLong = useRunningLong(operation !== null);
  const cacheState = useSyncExternalStore(cache.subscribe, cache.get);
  const busy = operation !== null || cacheState.operation !== "";
  const dialog = useRef<HTMLDivElement | null>(null);
  const shownError = error !== "" ? error : cacheState.error;
  const errorBox = useScrollIntoViewWhenShown<HTMLParagraphElement>(shownError);
  useEffect(() => dialog.current?.querySelector<HTMLButtonElement>(".data-dialog .dialog-close")?.focus(), []);

  // Counted over every article: once per list of feeds and articles, not on each step of a running
  // operation nor on a change of the settings alone (a backup's time, written as it ends).
  const { feeds, articles } = library;
  const { sources: subscribed, favorites, readLater } = useMemo(() => libraryCounts({ feeds, articles }), [feeds, articles]);
  const number = (value: number) => value.toLocaleString(localeTag(texts.locale));
  const label = (running: DataOperation, idle: string, during: string) => t(operation === running ? during : idle);
  const backup = library.backup;
  const close = () => {
    if (busy) return;
    if (data.closeDialog()) cache.closeDialog();
  };

  return (
    <div className="modal-backdrop" ref={dialog}>
      <div
        className="dialog data-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="data-dialog-title"
        aria-busy={busy}
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          event.stopPropagation();
          close();
        }}
      >
        <header className="dialog-title">
          <span id="data-dialog-title">
            <span aria-hidden="true">▣ </span>
            {t("ДАННЫЕ И ХРАНЕНИЕ")}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} disabled={busy} onClick={close}>
            ×
          </button>
        </header>
        <div className="data-body">
          <dl className="data-summary" aria-label={t("Содержимое локальной базы")}>
            <div>
              <dt>{number(subscribed)}</dt>
              <dd>{t("источников")}</dd>
            </div>
            <div>
              <dt>{number(library.articles.length)}</dt>
              <dd>{t("публикаций")}</dd>
            </div>
            <div>
              <dt>{number(favorites)}</dt>
              <dd>{t("в избранном")}</dd>
            </div>
            <div>
              <dt>{number(readLater)}</dt>
              <dd>{t("в списке «Позже»")}</dd>
            </div>
          </dl>

          {runningLong && progress !== "" ? (
            <p className="data-progress" role="status">
              <span className="data-progress-mark" aria-hidden="true" />
              {progress}
            </p>
          ) : null}

          <CacheSection
            texts={texts}
            cache={cache}
            state={cacheState}
            limitMb={library.ui.cacheLimitMb}
            busy={operation !== null}
          />

          <section className="data-section backup-section">
            <h3>{t("РЕЗЕРВНАЯ КОПИЯ")}</h3>
            <p>{t("Полная копия подписок, папок, публикаций, отметок и настроек.")}</p>
            <div className="data-actions">
              <button type="button" className="dialog-button primary" disabled={busy} onClick={() => void data.saveBackup()}>
                {label("backup-export", "СОХРАНИТЬ КОПИЮ", "СОХРАНЯЮ…")}
              </button>
              <button type="button" className="dialog-button" disabled={busy} onClick={() => void data.restoreBackup()}>
                {label("backup-import", "ВОССТАНОВИТЬ ИЗ КОПИИ", "ОТКРЫВАЮ…")}
              </button>
            </div>
          </section>

          <section className="data-section opml-section">
            <h3>{t("ПЕРЕНОС ПОДПИСОК (OPML)")}</h3>
            <p>{t("Импорт и экспорт адресов RSS и папок. Публикации и отметки не переносятся.")}</p>
            <div className="data-actions">
              <button
                type="button"
                className="dialog-button"
                disabled={busy || subscribed === 0}
                onClick={() => void data.exportOpml()}
              >
                {label("opml-export", "ЭКСПОРТ OPML", "ЭКСПОРТ…")}
              </button>
              <button type="button" className="dialog-button" disabled={busy} onClick={() => void data.importOpml()}>
                {label("opml-import", "ИМПОРТ OPML", "ИМПОРТ…")}
              </button>
            </div>
          </section>

          <section className="data-section auto-backup-section">
            <h3>{t("АВТОМАТИЧЕСКОЕ РЕЗЕРВНОЕ КОПИРОВАНИЕ")}</h3>
            <p>{t("Одна резервная копия в сутки в выбранной папке.")}</p>
            <label className="check-field">
              <input
                type="checkbox"
                checked={backup.automatic}
                disabled={busy}
                onChange={(event) => void data.setAutomaticBackup(event.target.checked)}
              />
              <span>{t("Создавать резервную копию раз в сутки")}</span>
            </label>
            <p className="backup-folder">
              <b>{t("ПАПКА:")}</b>{" "}
              <span title={backup.directory}>{backup.directory !== "" ? backup.directory : t("не выбрана")}</span>
            </p>
            <div className="data-actions">
              <button type="button" className="dialog-button" disabled={busy} onClick={() => void data.chooseBackupFolder(false)}>
                {label("folder", "ВЫБРАТЬ ПАПКУ", "ВЫБОР…")}
              </button>
              <button type="button" className="dialog-button" disabled={busy} onClick={() => void data.createBackupNow()}>
                {label("auto-now", "СОЗДАТЬ СЕЙЧАС", "СОХРАНЯЮ…")}
              </button>
            </div>
            <p className="last-backup">{lastBackupText(texts, backup.lastBackupAt)}</p>
          </section>

          <ResetSection texts={texts} reset={reset} busy={busy} running={operation === "reset-all"} />

          {shownError !== "" ? (
            <p className="error-box" role="alert" ref={errorBox}>
              <b aria-hidden="true">!</b> {shownError}
            </p>
          ) : null}
        </div>
        <footer className="dialog-actions data-footer">
          <small>{t("Все данные хранятся локально.")}</small>
          <button type="button" className="dialog-button" disabled={busy} onClick={close}>
            {t("ЗАКРЫТЬ")}
          </button>
        </footer>
      </div>
      {cacheState.confirmation !== "" ? (
        <CacheConfirmationDialog
          texts={texts}
          kind={cacheState.confirmation}
          busy={cacheState.operation !== ""}
          onClose={() => cache.closeConfirmation()}
          onConfirm={() => void (cacheState.confirmation === "cache" ? cache.clearCache() : cache.deleteSiteData())}
        />
      ) : null}
      {resetState.open ? (
        <ResetDialog texts={texts} library={library} reset={reset} state={resetState} busy={busy} error={error} />
      ) : null}
    </div>
  );
}
