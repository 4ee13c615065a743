// Notices at the bottom right: a plain toast that goes 2800 ms after its text last changed, and an
// undo toast that goes after 9000 ms; while an undo toast shows, plain toasts run out unseen.
// A failure the user must not miss (the library that did not open at start-up) is a sticky toast
// instead: it has no time limit, because the window may not even be on screen yet when it is
// raised, and it goes only when the user dismisses it.

export interface UndoToast {
  readonly message: string;
  readonly actionLabel: string;
  readonly undo: () => void;
}

export interface StickyToast {
  readonly message: string;
  readonly dismissLabel: string;
}

export interface ToastState {
  readonly plain: string | null;
  readonly undo: UndoToast | null;
  readonly sticky: StickyToast | null;
}

export const PLAIN_TOAST_MS = 2800;
export const UNDO_TOAST_MS = 9000;

export class Toasts {
  private state: ToastState = { plain: null, undo: null, sticky: null };
  private plainTimer: ReturnType<typeof setTimeout> | null = null;
  private undoTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<() => void>();

  get = (): ToastState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(next: ToastState): void {
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }

  /** Shows a text; an empty text hides the plain toast. The same text again keeps its time. */
  showToast = (text: string): void => {
    if (text === "") {
      this.clearPlainTimer();
      this.set({ ...this.state, plain: null });
      return;
    }
    if (text === this.state.plain) return;
    this.clearPlainTimer();
    this.plainTimer = setTimeout(() => {
      this.plainTimer = null;
      this.set({ ...this.state, plain: null });
    }, PLAIN_TOAST_MS);
    this.set({ ...this.state, plain: text });
  };

  showUndoToast = (message: string, actionLabel: string, undo: () => void): void => {
    this.clearPlainTimer();
    if (this.undoTimer !== null) clearTimeout(this.undoTimer);
    const toast: UndoToast = { message, actionLabel, undo };
    this.undoTimer = setTimeout(() => {
      this.undoTimer = null;
      if (this.state.undo === toast) this.set({ ...this.state, undo: null });
    }, UNDO_TOAST_MS);
    this.set({ ...this.state, plain: null, undo: toast });
  };

  /** Runs the shown undo action once and hides its toast; a replaced toast's undo cannot run. */
  runUndo = (toast: UndoToast): void => {
    if (this.state.undo !== toast) return;
    if (this.undoTimer !== null) clearTimeout(this.undoTimer);
    this.undoTimer = null;
    this.set({ ...this.state, undo: null });
    toast.undo();
  };

  /** Shows a failure that stays until `dismissSticky`; a new one replaces the old one. */
  showStickyToast = (message: string, dismissLabel: string): void => {
    this.set({ ...this.state, sticky: { message, dismissLabel } });
  };

  dismissSticky = (): void => {
    if (this.state.sticky !== null) this.set({ ...this.state, sticky: null });
  };

  private clearPlainTimer(): void {
    if (this.plainTimer !== null) clearTimeout(this.plainTimer);
    this.plainTimer = null;
  }
}

/** The undo toast's button text. */
export function undoActionLabel(locale: "ru" | "en"): string {
  return locale === "en" ? "UNDO" : "ОТМЕНИТЬ";
}
