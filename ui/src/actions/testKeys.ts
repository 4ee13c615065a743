// A key press for the actions' tests: the key with no modifier held unless given.
import type { KeyPress } from "./shortcuts";

export const press = (key: string, modifiers: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...modifiers,
});
