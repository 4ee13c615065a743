// The full reset's state for React (its controller is made with the page's services); and, once the page has
// booted, the failure an earlier page's reset left for it.

import { useEffect, useSyncExternalStore } from "react";
import type { ResetController, ResetDialogState } from "./resetController";
import { sessionNoticeStorage, takeResetFailure } from "./storageNotice";

export function useFullReset(reset: ResetController): ResetDialogState {
  return useSyncExternalStore(reset.subscribe, reset.get);
}

/** After the boot: a failure of the reset that reloaded the page goes to SHOW (the data dialog's error box), once. */
export function useResetFailureNotice(bootFinished: boolean, show: (text: string) => void): void {
  useEffect(() => {
    if (!bootFinished) return;
    const failure = takeResetFailure(sessionNoticeStorage());
    if (failure !== null) show(failure);
  }, [bootFinished, show]);
}
