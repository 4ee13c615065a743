// The full reset's controller for one page, and its state for React; and, once the page has
// booted, the failure an earlier page's reset left for it.

import { useEffect, useState, useSyncExternalStore } from "react";
import { ResetController } from "./resetController";
import type { ResetDeps, ResetDialogState } from "./resetController";
import { sessionNoticeStorage, takeResetFailure } from "./storageNotice";

export function useFullReset(deps: ResetDeps): { readonly reset: ResetController; readonly state: ResetDialogState } {
  const [reset] = useState(() => new ResetController(deps));
  const state = useSyncExternalStore(reset.subscribe, reset.get);
  return { reset, state };
}

/** After the boot: a failure of the reset that reloaded the page goes to SHOW (the data dialog's error box), once. */
export function useResetFailureNotice(bootFinished: boolean, show: (text: string) => void): void {
  useEffect(() => {
    if (!bootFinished) return;
    const failure = takeResetFailure(sessionNoticeStorage());
    if (failure !== null) show(failure);
  }, [bootFinished, show]);
}
