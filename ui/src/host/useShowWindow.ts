// The window is created hidden: it shows two frames after the first render, boot screen and all,
// and then takes the focus.

import { useEffect } from "react";
import type { ShellApi } from "./api";

export function useShowWindow(shell: ShellApi | null): void {
  useEffect(() => {
    if (!shell) return;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        void shell.window
          .show()
          .then(() => shell.window.setFocus())
          .catch((error: unknown) => console.error("Не удалось показать главное окно", error));
      });
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [shell]);
}
