// While the store refuses the library's writes the window says so, and keeps saying it: a lasting
// notice naming the database file and the store's reason, which goes by itself once a write goes
// through again. Dismissed by the user, it comes back with the next failed write.

import { useEffect, useRef, useSyncExternalStore } from "react";
import type { Toasts } from "../feedback/toasts";
import type { Texts } from "../texts/useTexts";
import type { PersistenceDriver, WriteFailure } from "./persistenceDriver";

/** The store's own reason, as one clause: its closing full stop goes, since a sentence follows. */
export function failureCause(error: unknown): string {
  const text = error instanceof Error ? error.message : error === undefined || error === null ? "" : String(error);
  return text.trim().replace(/\.$/, "");
}

export function writeFailureMessage(failure: WriteFailure, t: Texts["t"]): string {
  const cause = failureCause(failure.error);
  return failure.databasePath === null
    ? t(
        "Изменения не сохранены: не удалось записать локальную базу ({cause}). Запись повторится при следующем изменении и при закрытии.",
        { cause },
      )
    : t(
        "Изменения не сохранены: не удалось записать локальную базу {path} ({cause}). Запись повторится при следующем изменении и при закрытии.",
        {
          cause,
          path: failure.databasePath,
        },
      );
}

export function useWriteFailureNotice(persistence: PersistenceDriver, toasts: Toasts, texts: Texts): void {
  const failure = useSyncExternalStore(persistence.subscribe, () => persistence.writeFailure);
  const shown = useRef<string | null>(null);
  const { t } = texts;
  useEffect(() => {
    if (failure) {
      shown.current = writeFailureMessage(failure, t);
      toasts.showStickyToast(shown.current, t("Закрыть"));
      return;
    }
    if (shown.current !== null && toasts.get().sticky?.message === shown.current) toasts.dismissSticky();
    shown.current = null;
  }, [failure, toasts, t]);
}
