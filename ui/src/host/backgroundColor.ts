// The native window and its web view take the page's desktop colour, so nothing behind the page
// ever flashes a different colour while it resizes or repaints.

import type { ShellApi } from "./api";
import type { Theme } from "../library/records";

export function desktopColor(root: HTMLElement, theme: Theme): string {
  const value = getComputedStyle(root).getPropertyValue("--desktop").trim();
  if (value !== "") return value;
  return theme === "dark" ? "#0c1215" : "#087d7b";
}

export async function syncBackgroundColor(shell: ShellApi | null, color: string): Promise<void> {
  if (!shell) return;
  // One call sets both the native window and its web view: the shell keeps them together.
  try {
    await shell.window.setBackgroundColor(color);
  } catch (error) {
    console.error("Не удалось синхронизировать фон системного окна", error);
  }
}
