// The full reset's controller for one page, and its state for React.

import { useState, useSyncExternalStore } from "react";
import { ResetController } from "./resetController";
import type { ResetDeps, ResetDialogState } from "./resetController";

export function useFullReset(deps: ResetDeps): { readonly reset: ResetController; readonly state: ResetDialogState } {
  const [reset] = useState(() => new ResetController(deps));
  const state = useSyncExternalStore(reset.subscribe, reset.get);
  return { reset, state };
}
