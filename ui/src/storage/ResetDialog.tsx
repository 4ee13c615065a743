// The full reset's confirmation: a destructive alert over the data dialog that says what goes and
// what stays, lists the database files the host will delete, and opens its button only to the
// product's name typed exactly.

import { useEffect, useState } from "react";
import type { Snapshot } from "../library/records";
import { libraryCounts } from "../library/libraryCounts";
import { localeTag } from "../texts/translate";
import type { Texts } from "../texts/useTexts";
import { RESET_CONFIRMATION_TEXT, resetConfirmable } from "./resetController";
import type { ResetController, ResetDialogState } from "./resetController";
import "./reset.css";

export interface ResetDialogProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly reset: ResetController;
  readonly state: ResetDialogState;
  /** A data operation of the dialog is running. */
  readonly busy: boolean;
  /** The data dialog's error text, shown here too when the list could not be read. */
  readonly error: string;
}

export function ResetDialog({ texts, library, reset, state, busy, error }: ResetDialogProps) {
  const { t } = texts;
  const counts = libraryCounts(library);
  const number = (value: number) => value.toLocaleString(localeTag(texts.locale));
  const summary: Array<[number, string]> = [
    [counts.sources, "источников"],
    [counts.articles, "публикаций"],
    [counts.favorites, "избранное"],
    [counts.readLater, "в списке «Позже»"],
  ];
  const close = () => reset.closeResetDialog();
  // The data dialog's focus trap stays in place under this one; when it closes, the focus goes
  // back to the button that opened it.
  const [opener] = useState(() => document.activeElement as HTMLElement | null);
  useEffect(() => {
    return () => {
      if (opener?.isConnected) opener.focus();
    };
  }, [opener]);
  return (
    <div className="modal-backdrop destructive-backdrop">
      <form
        className="dialog destructive-dialog is-danger danger reset-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="reset-dialog-title"
        aria-describedby="reset-dialog-message"
        aria-busy={busy}
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          event.stopPropagation();
          close();
        }}
        onSubmit={(event) => {
          event.preventDefault();
          void reset.resetAllLocalData();
        }}
      >
        <header className="dialog-title">
          <span id="reset-dialog-title">
            <span aria-hidden="true">! </span>
            {t("УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ?")}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} disabled={busy} onClick={close}>
            ×
          </button>
        </header>
        <div className="reset-body">
          <p id="reset-dialog-message" className="reset-message">
            {t("Все данные _kavri на этом компьютере будут удалены. Это действие нельзя отменить.")}
          </p>
          <dl className="data-summary reset-summary">
            {summary.map(([count, word]) => (
              <div key={word}>
                <dt>{number(count)}</dt>
                <dd>{t(word)}</dd>
              </div>
            ))}
          </dl>
          <p className="destructive-note">{t("Файлы резервных копий и OPML, сохранённые отдельно, удалены не будут.")}</p>
          {state.loading ? (
            <p className="reset-scope-loading" role="status">
              {t("Проверяем известные файлы базы…")}
            </p>
          ) : null}
          {!state.loading && state.files.length > 0 ? (
            <details className="reset-scope">
              <summary>{t("Известные файлы базы, которые будут удалены")}</summary>
              <ul>
                {state.files.map((file) => (
                  <li key={file}>
                    <code>{file}</code>
                  </li>
                ))}
              </ul>
            </details>
          ) : null}
          {state.failed && error !== "" ? (
            <p className="error-box reset-error" role="alert">
              <b aria-hidden="true">!</b> {error}
            </p>
          ) : null}
          <label className="reset-confirm-field">
            <span className="field-label">{t("Для подтверждения введите _kavri")}</span>
            <input
              className="text-field"
              type="text"
              value={state.typed}
              placeholder={RESET_CONFIRMATION_TEXT}
              autoFocus
              data-dialog-initial-focus=""
              autoComplete="off"
              autoCorrect="off"
              autoCapitalize="off"
              spellCheck={false}
              disabled={busy}
              onChange={(event) => reset.setTyped(event.target.value)}
            />
          </label>
        </div>
        <footer className="dialog-actions">
          <button type="submit" className="dialog-button danger-button danger" disabled={!resetConfirmable(state, busy)}>
            {t("УДАЛИТЬ ВСЁ И ПЕРЕЗАПУСТИТЬ")}
          </button>
          <button type="button" className="dialog-button" disabled={busy} onClick={close}>
            {t("ОТМЕНА")}
          </button>
        </footer>
      </form>
    </div>
  );
}
