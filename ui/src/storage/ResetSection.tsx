// The data dialog's danger zone: what the full reset deletes and what it leaves, and the button
// that opens its confirmation.

import type { Texts } from "../texts/useTexts";
import type { ResetController } from "./resetController";

export interface ResetSectionProps {
  readonly texts: Texts;
  readonly reset: ResetController;
  /** A data operation of the dialog is running. */
  readonly busy: boolean;
  readonly running: boolean;
}

export function ResetSection({ texts, reset, busy, running }: ResetSectionProps) {
  const { t } = texts;
  return (
    <section className="data-section reset-section" aria-labelledby="reset-section-title">
      <h3 id="reset-section-title">
        <span aria-hidden="true">! </span>
        {t("СБРОС ДАННЫХ")}
      </h3>
      <p>{t("Удаляет локальную базу, настройки и кэш. После перезапуска откроется первоначальная настройка.")}</p>
      <p className="data-section-note">{t("Файлы резервных копий и OPML останутся на диске.")}</p>
      <div className="data-actions">
        <button type="button" className="dialog-button danger" disabled={busy} onClick={() => void reset.openResetDialog()}>
          {running ? t("УДАЛЯЮ…") : t("УДАЛИТЬ ВСЕ ЛОКАЛЬНЫЕ ДАННЫЕ")}
        </button>
      </div>
    </section>
  );
}
