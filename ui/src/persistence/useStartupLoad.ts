// The start-up load, once per page. Its failure speaks the region's language: the stored one is
// not known yet.

import { useEffect } from "react";
import { detectRegion, localeForRegion } from "../library/region";
import { errorMessage } from "../texts/translate";
import type { Toasts } from "../feedback/toasts";
import type { PersistenceDriver } from "./persistenceDriver";

export function useStartupLoad(persistence: PersistenceDriver, toasts: Toasts): void {
  useEffect(() => {
    if (persistence.bootFinished) return;
    void persistence.startupLoad().then((outcome) => {
      if (outcome.ok) return;
      const locale = localeForRegion(detectRegion());
      toasts.showToast(errorMessage(locale, outcome.error, "Не удалось открыть локальную базу данных."));
    });
  }, [persistence, toasts]);
}
