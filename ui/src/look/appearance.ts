// Theme and scheme choices: picking a scheme also picks its theme; switching the theme brings back
// the scheme remembered for the other one.

import type { Snapshot, Theme } from "../library/records";

export function pickScheme(state: Snapshot, id: string): Snapshot {
  if (id.startsWith("light-")) return { ...state, theme: "light", ui: { ...state.ui, lightScheme: id } };
  return { ...state, theme: "dark", ui: { ...state.ui, darkScheme: id } };
}

export function toggleTheme(state: Snapshot): Snapshot {
  const theme: Theme = state.theme === "dark" ? "light" : "dark";
  return { ...state, theme };
}
