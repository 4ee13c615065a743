// Keeping the keyboard inside the open dialog: the focus moves in when it opens, Tab and Shift+Tab
// wrap at its ends, and the focus goes back where it was when the dialog closes.

const FOCUSABLE = [
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "button:not([disabled])",
  "a[href]",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

function isHidden(element: HTMLElement): boolean {
  if (element.closest("[hidden], [aria-hidden='true']")) return true;
  return element.ownerDocument.defaultView?.getComputedStyle(element).display === "none";
}

export function focusableElements(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => !isHidden(element));
}

/** The last dialog inside a modal backdrop: the one on top. */
export function topDialog(doc: Document): HTMLElement | null {
  const dialogs = doc.querySelectorAll<HTMLElement>(".modal-backdrop [role='dialog'], .modal-backdrop [role='alertdialog']");
  return dialogs.length > 0 ? dialogs[dialogs.length - 1]! : null;
}

/**
 * WebKitGTK can report Shift+Tab as an unidentified key (the keyval it receives is not Tab's own);
 * the physical key still says Tab, and missing it would let the focus walk out of the dialog.
 */
function isTabKey(event: KeyboardEvent): boolean {
  return event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
}

export interface DialogFocusHandle {
  release(): void;
}

/**
 * Called whenever the active dialog changes to an open one. Remembers the focused element, moves
 * the focus in on the next frame and wraps Tab until released.
 */
export function trapDialogFocus(doc: Document): DialogFocusHandle {
  const view = doc.defaultView!;
  const previous = doc.activeElement as HTMLElement | null;
  let givenTabIndex: HTMLElement | null = null;
  const frame = view.requestAnimationFrame(() => {
    const dialog = topDialog(doc);
    if (!dialog || dialog.contains(doc.activeElement)) return;
    const initial = dialog.querySelector<HTMLElement>("[autofocus], [data-dialog-initial-focus]") ?? focusableElements(dialog)[0];
    if (initial) {
      initial.focus();
      return;
    }
    if (!dialog.hasAttribute("tabindex")) {
      dialog.setAttribute("tabindex", "-1");
      givenTabIndex = dialog;
    }
    dialog.focus();
  });

  const onKeyDown = (event: KeyboardEvent) => {
    if (!isTabKey(event)) return;
    const dialog = topDialog(doc);
    if (!dialog) return;
    const items = focusableElements(dialog);
    const active = doc.activeElement as HTMLElement | null;
    if (items.length === 0) {
      event.preventDefault();
      dialog.focus();
      return;
    }
    const first = items[0]!;
    const last = items[items.length - 1]!;
    const inside = active !== null && dialog.contains(active);
    if (event.shiftKey && (!inside || active === first)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (!inside || active === last)) {
      event.preventDefault();
      first.focus();
    }
  };
  doc.addEventListener("keydown", onKeyDown, true);

  return {
    release() {
      view.cancelAnimationFrame(frame);
      doc.removeEventListener("keydown", onKeyDown, true);
      if (givenTabIndex) givenTabIndex.removeAttribute("tabindex");
      if (previous && previous.isConnected) previous.focus();
    },
  };
}
