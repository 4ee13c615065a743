// Shortcut texts as the menus show them ("Alt+F4", "Ctrl+N", "F5", "Escape") and the key presses
// they stand for. "Ctrl" is also Meta; the named modifiers must be held, others are not looked at;
// letters match in either case, and by their physical key too, so Ctrl+N works with a Russian layout.

import type { Action, ActionContext } from "./action";
import { isEnabled } from "./action";

export interface KeyPress {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
  /** The physical key ("KeyN"), when known. */
  readonly code?: string;
  /** Typed into an input, a text area, a selection list or an editable element. */
  readonly typing?: boolean;
}

/** Whether a key press lands in a control that takes typed text. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    target.isContentEditable
  );
}

function modifiersHeld(modifiers: readonly string[], press: KeyPress): boolean {
  for (const modifier of modifiers) {
    if (modifier === "Ctrl" && !(press.ctrlKey || press.metaKey)) return false;
    if (modifier === "Alt" && !press.altKey) return false;
    if (modifier === "Shift" && !press.shiftKey) return false;
  }
  return true;
}

export function matchesShortcut(shortcut: string, press: KeyPress): boolean {
  const parts = shortcut.split("+");
  const key = parts.pop() ?? "";
  if (!modifiersHeld(parts, press)) return false;
  if (/^[A-Za-z]$/.test(key) && press.code === `Key${key.toUpperCase()}`) return true;
  return press.key.length === 1 ? press.key.toLowerCase() === key.toLowerCase() : press.key === key;
}

/** Whether the press is one of the other keys with the shortcut's modifiers. */
function matchesOtherKey(shortcut: string, otherKeys: readonly string[] | undefined, press: KeyPress): boolean {
  return otherKeys !== undefined && otherKeys.includes(press.key) && modifiersHeld(shortcut.split("+").slice(0, -1), press);
}

/** The enabled action the key press runs, if any; with shortcuts off only the always-active ones. */
export function actionForKey(
  actions: readonly Action[],
  press: KeyPress,
  context: ActionContext,
  shortcutsOn: boolean,
): Action | undefined {
  return actions.find(
    (action) =>
      action.shortcut !== undefined &&
      (shortcutsOn || action.alwaysActive === true) &&
      (!action.bareKey || !(press.ctrlKey || press.metaKey || press.altKey || press.typing === true)) &&
      (matchesShortcut(action.shortcut, press) || matchesOtherKey(action.shortcut, action.otherKeys, press)) &&
      isEnabled(action, context),
  );
}
