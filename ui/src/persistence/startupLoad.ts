// The start-up load, once per page, begun as the page's services are made rather than once the
// window has drawn: the host reads the library while the page draws its boot screen. Its failure
// speaks the region's language: the stored one is not known yet. The failure stays on screen
// until the user dismisses it: the load can end before the window is visible, and a passing
// notice would be gone unseen while nothing is being saved. A page the host loaded again after
// its web process ended says so once the library is back, and stays on screen for the same reason.

import { detectRegion, localeForRegion } from "../library/region";
import { errorMessage, translate } from "../texts/translate";
import type { Toasts } from "../feedback/toasts";
import type { PersistenceDriver } from "./persistenceDriver";
import { pageWasRestarted } from "../host/pageRestart";

// The English interface shows its own sentence for a Russian host text; at start that text is
// the only word on which file is damaged or missing, so it follows the sentence.
function withHostCause(message: string, error: unknown): string {
  const cause = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return cause === "" || message.includes(cause) ? message : `${message} (${cause})`;
}

/** Begins the start-up load and tells the user what its outcome asks for. */
export function beginStartupLoad(persistence: PersistenceDriver, toasts: Toasts): void {
  void persistence.startupLoad().then((outcome) => {
    if (outcome.ok) {
      if (!pageWasRestarted()) return;
      const locale = persistence.lastPersisted?.ui.locale ?? localeForRegion(detectRegion());
      toasts.showStickyToast(
        translate(locale, "Страница KAVRI перезапущена: её процесс неожиданно завершился. Библиотека загружена из базы заново."),
        translate(locale, "Закрыть"),
      );
      return;
    }
    const locale = localeForRegion(detectRegion());
    const message = withHostCause(
      errorMessage(locale, outcome.error, "Не удалось открыть локальную базу данных."),
      outcome.error,
    );
    toasts.showStickyToast(message, translate(locale, "Закрыть"));
  });
}
