// The reading side's user actions as plain records, for the menus, the toolbar and the keyboard:
// an id, the Russian text of the label (the translation table's key), a shortcut, and when and
// what they do.

import type { Snapshot } from "../library/records";
import type { ReadingController } from "./readingController";

export interface ReadingActionContext {
  readonly reading: ReadingController;
  readonly library: Snapshot;
  /** False while the library could not be loaded: nothing is fetched or written then. */
  readonly libraryLoaded: boolean;
}

export interface ReadingAction {
  readonly id: string;
  readonly labelKey: string;
  readonly shortcut?: string;
  isEnabled(context: ReadingActionContext): boolean;
  run(context: ReadingActionContext): void;
}

export const addSourceAction: ReadingAction = {
  id: "sources.add",
  labelKey: "Добавить источник…",
  shortcut: "Ctrl+N",
  isEnabled: () => true,
  run: ({ reading }) => reading.openAddSource(),
};

export const refreshAllAction: ReadingAction = {
  id: "feed.refresh",
  labelKey: "ОБНОВИТЬ ЛЕНТУ",
  shortcut: "F5",
  isEnabled: ({ libraryLoaded }) => libraryLoaded,
  run: ({ reading }) => reading.refreshAll(),
};

export const markListReadAction: ReadingAction = {
  id: "feed.markListRead",
  labelKey: "ОТМЕТИТЬ ВСЁ ПРОЧИТАННЫМ",
  isEnabled: ({ reading }) => reading.listedArticles().length > 0,
  run: ({ reading }) => reading.markListRead(),
};

export const focusSearchAction: ReadingAction = {
  id: "search.focus",
  labelKey: "Поиск по публикациям",
  shortcut: "Ctrl+K",
  isEnabled: () => true,
  run: ({ reading }) => reading.focusSearch(),
};

export const READING_ACTIONS: readonly ReadingAction[] = [addSourceAction, refreshAllAction, markListReadAction, focusSearchAction];

/** Whether a key press is the shortcut written as "Ctrl+K", "F5" and the like. */
export function matchesShortcut(
  event: Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">,
  shortcut: string,
): boolean {
  const parts = shortcut.split("+");
  const key = parts.pop()!;
  const wantsCtrl = parts.includes("Ctrl");
  const wantsShift = parts.includes("Shift");
  const wantsAlt = parts.includes("Alt");
  // A letter counts by its physical key too, so Ctrl+N works with a Russian layout.
  const letter = /^[A-Za-z]$/.test(key) && event.code === `Key${key.toUpperCase()}`;
  return (
    (event.key.toLowerCase() === key.toLowerCase() || letter) &&
    (event.ctrlKey || event.metaKey) === wantsCtrl &&
    event.shiftKey === wantsShift &&
    event.altKey === wantsAlt
  );
}

/** The action a key press asks for, when it is enabled. */
export function shortcutAction(event: KeyboardEvent, context: ReadingActionContext, actions = READING_ACTIONS): ReadingAction | null {
  const action = actions.find((entry) => entry.shortcut && matchesShortcut(event, entry.shortcut));
  return action && action.isEnabled(context) ? action : null;
}
