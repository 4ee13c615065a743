import { matchesShortcut } from "./readingActions";

const press = (key: string, extra: Partial<KeyboardEvent> = {}) => ({ key, code: "", ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...extra });

test.each([
  ["F5", press("F5"), true],
  ["F5", press("F5", { ctrlKey: true }), false],
  ["Ctrl+N", press("n", { ctrlKey: true }), true],
  ["Ctrl+N", press("т", { ctrlKey: true, code: "KeyN" }), true],
  ["Ctrl+N", press("n"), false],
  ["Ctrl+N", press("N", { ctrlKey: true, shiftKey: true }), false],
  ["Ctrl+K", press("k", { metaKey: true }), true],
  ["Ctrl+K", press("k", { ctrlKey: true, altKey: true }), false],
])("%s against %j", (shortcut, event, expected) => {
  expect(matchesShortcut(event, shortcut)).toBe(expected);
});
