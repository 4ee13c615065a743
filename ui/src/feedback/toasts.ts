// Notices at the bottom right: a plain toast that goes 2800 ms after its text last changed, and an
// undo toast that goes after 9000 ms; while an undo toast shows, plain toasts run out unseen.
// A failure the user must not miss (the library that did not open at start-up) is a sticky toast
// instead: it has no time limit, because the window may not even be on screen yet when it is
// raised, and it goes only when the user dismisses it.
// While the window has no room for the toasts (a dialog covers the corner they show in) they are
// held: no time runs, and each toast gets its whole time once it can be seen.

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

import { StateCell } from "../library/stateCell";

export const PLAIN_TOAST_MS = 2800;
export const UNDO_TOAST_MS = 9000;

export class Toasts extends StateCell<ToastState> {
  private plainTimer: ReturnType<typeof setTimeout> | null = null;
  private undoTimer: ReturnType<typeof setTimeout> | null = null;
  private held = false;

  constructor() {
    super({ plain: null, undo: null, sticky: null });
  }

  /** Shows a text; an empty text hides the plain toast. The same text again keeps its time. */
  showToast = (text: string): void => {
    if (text === "") {
      this.clearPlainTimer();
      this.set({ plain: null });
      return;
    }
    if (text === this.get().plain) return;
    this.clearPlainTimer();
    this.set({ plain: text });
    this.startTimers();
  };

  showUndoToast = (message: string, actionLabel: string, undo: () => void): void => {
    this.clearPlainTimer();
    this.clearUndoTimer();
    this.set({ plain: null, undo: { message, actionLabel, undo } });
    this.startTimers();
  };

  /**
   * Holds the toasts while they cannot be seen (HELD), or lets them go on: a held toast's time
   * stops, and starts again whole when the hold ends.
   */
  setHeld = (held: boolean): void => {
    if (held === this.held) return;
    this.held = held;
    if (held) {
      this.clearPlainTimer();
      this.clearUndoTimer();
    } else {
      this.startTimers();
    }
  };

  /** Runs the shown undo action once and hides its toast; a replaced toast's undo cannot run. */
  runUndo = (toast: UndoToast): void => {
    if (this.get().undo !== toast) return;
    this.clearUndoTimer();
    this.set({ undo: null });
    toast.undo();
  };

  /** Shows a failure that stays until `dismissSticky`; a new one replaces the old one. */
  showStickyToast = (message: string, dismissLabel: string): void => {
    this.set({ sticky: { message, dismissLabel } });
  };

  dismissSticky = (): void => {
    if (this.get().sticky !== null) this.set({ sticky: null });
  };

  /** Starts the time of each shown toast that has none running, unless the toasts are held. */
  private startTimers(): void {
    if (this.held) return;
    const { plain, undo } = this.get();
    if (plain !== null && this.plainTimer === null) {
      this.plainTimer = setTimeout(() => {
        this.plainTimer = null;
        this.set({ plain: null });
      }, PLAIN_TOAST_MS);
    }
    if (undo !== null && this.undoTimer === null) {
      this.undoTimer = setTimeout(() => {
        this.undoTimer = null;
        if (this.get().undo === undo) this.set({ undo: null });
      }, UNDO_TOAST_MS);
    }
  }

  private clearPlainTimer(): void {
    if (this.plainTimer !== null) clearTimeout(this.plainTimer);
    this.plainTimer = null;
  }

  private clearUndoTimer(): void {
    if (this.undoTimer !== null) clearTimeout(this.undoTimer);
    this.undoTimer = null;
  }
}

/** The undo toast's button text. */
export function undoActionLabel(locale: "ru" | "en"): string {
  return locale === "en" ? "UNDO" : "ОТМЕНИТЬ";
}
