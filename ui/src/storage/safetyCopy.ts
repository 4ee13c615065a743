// The backup written before a restore or a database move, when a backup folder is chosen. It is a
// safety copy, not the operation itself: when the library cannot be written as a backup KAVRI
// could restore (too large, a record the reader refuses, a folder that is gone), the user is told
// why and decides whether to go on without it, so that such a library can still be restored over
// or moved.

import type { Confirmations } from "../feedback/confirmation";
import type { Locale } from "../library/records";
import { dataErrorMessage, pick } from "../texts/translate";

export type SafetyCopyPurpose = "restore" | "move";

export interface SafetyCopyDeps {
  readonly confirmations: Pick<Confirmations, "askConfirmation">;
  readonly locale: Locale;
  /** Builds the backup of the library as the store holds it and writes it into the backup folder. */
  readonly write: () => Promise<void>;
}

function question(purpose: SafetyCopyPurpose, locale: Locale, reason: string): string {
  const before =
    purpose === "restore"
      ? pick(
          locale,
          "Перед восстановлением KAVRI сохраняет копию текущей ленты в папку резервных копий, но сейчас это не удалось:",
          "Before a restore KAVRI saves a copy of the current library into the backup folder, but this time it could not:",
        )
      : pick(
          locale,
          "Перед переносом базы KAVRI сохраняет копию ленты в папку резервных копий, но сейчас это не удалось:",
          "Before a move KAVRI saves a copy of the library into the backup folder, but this time it could not:",
        );
  const after =
    purpose === "restore"
      ? pick(
          locale,
          "Восстановить данные без этой копии? Текущая лента будет заменена.",
          "Restore without this copy? The current library will be replaced.",
        )
      : pick(
          locale,
          "Перенести базу без этой копии? Прежний файл базы останется на месте.",
          "Move the database without this copy? The previous database file is kept.",
        );
  return [before, reason, after].join("\n\n");
}

/** Writes the safety copy; when it fails, asks whether to go on without it. Answers whether to go on. */
export async function writeSafetyCopy(purpose: SafetyCopyPurpose, deps: SafetyCopyDeps): Promise<boolean> {
  try {
    await deps.write();
    return true;
  } catch (error) {
    console.error("Не удалось создать резервную копию KAVRI перед операцией", error);
    const { locale } = deps;
    return deps.confirmations.askConfirmation({
      title: pick(locale, "РЕЗЕРВНАЯ КОПИЯ НЕ СОЗДАНА", "BACKUP NOT CREATED"),
      message: question(purpose, locale, dataErrorMessage(locale, error)),
      confirmLabel:
        purpose === "restore"
          ? pick(locale, "ВОССТАНОВИТЬ БЕЗ КОПИИ", "RESTORE WITHOUT COPY")
          : pick(locale, "ПЕРЕНЕСТИ БЕЗ КОПИИ", "MOVE WITHOUT COPY"),
      danger: true,
    });
  }
}
