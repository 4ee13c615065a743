// The settings dialog's database section: where the working database lies, its size, and the
// three buttons that open its folder, move it to another one and move it back.

import type { Texts } from "../texts/useTexts";
import { formatByteSize } from "../reader/readerCache";
import type { StorageController, StorageState } from "./storageController";
import { useScrollIntoViewWhenShown } from "../feedback/useScrollIntoView";
import "./storage.css";

export interface StorageSectionProps {
  readonly texts: Texts;
  readonly storage: StorageController;
  readonly state: StorageState;
}

export function StorageSection({ texts, storage, state }: StorageSectionProps) {
  const { t, pair } = texts;
  const { location, operation, error } = state;
  const running = operation !== "";
  const errorLine = useScrollIntoViewWhenShown<HTMLParagraphElement>(error);
  const changeLabel =
    operation === "select" ? pair("ВЫБОР…", "SELECTING…") : t(operation === "move" ? "ПЕРЕНОС…" : "ИЗМЕНИТЬ ПАПКУ");
  return (
    <div className="storage-section">
      <div className="storage-card" aria-live="polite">
        <div className="storage-card-head">
          <b>{t(location?.isDefault === true ? "СТАНДАРТНАЯ ПАПКА" : "ПОЛЬЗОВАТЕЛЬСКАЯ ПАПКА")}</b>
          <span className="storage-size">{location ? formatByteSize(location.sizeBytes, texts.locale) : t("ПРОВЕРКА…")}</span>
        </div>
        {location ? (
          <code className="storage-path" title={location.directory}>
            {location.directory}
          </code>
        ) : (
          <span className="storage-path pending">{t("Определяю расположение локальной базы…")}</span>
        )}
        <small className="storage-note">
          {t(
            "Перенос выполняется через согласованную копию SQLite с проверкой целостности. Старый файл не удаляется; автоматические .kavribackup остаются в выбранной для них отдельной папке.",
          )}
        </small>
      </div>
      <div className="storage-actions">
        <button
          type="button"
          className="dialog-button storage-open"
          disabled={running || location?.exists !== true}
          onClick={() => void storage.openDatabaseFolder()}
        >
          {t("ОТКРЫТЬ ПАПКУ")}
        </button>
        <button
          type="button"
          className="dialog-button storage-change"
          disabled={running}
          onClick={() => void storage.chooseDatabaseFolder()}
        >
          {changeLabel}
        </button>
        <button
          type="button"
          className="dialog-button storage-default"
          disabled={running || location === null || location.isDefault}
          onClick={() => void storage.restoreDefaultDatabaseFolder()}
        >
          {t(operation === "default" ? "ВОЗВРАТ…" : "ПО УМОЛЧАНИЮ")}
        </button>
      </div>
      {error !== "" ? (
        <p className="storage-error" role="alert" ref={errorLine}>
          {"! "}
          {error}
        </p>
      ) : null}
    </div>
  );
}
