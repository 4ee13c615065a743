// Holds the keyboard inside the open dialog for as long as one is open: `activeDialog` names it,
// empty when none is; another dialog in its place is trapped anew.

import { useEffect } from "react";
import { trapDialogFocus } from "./dialogFocus";

export function useDialogFocusTrap(activeDialog: string): void {
  useEffect(() => {
    if (activeDialog === "") return;
    const handle = trapDialogFocus(document);
    return () => handle.release();
  }, [activeDialog]);
}
