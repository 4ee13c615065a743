// The page's one keyboard handler: a key press on the window runs the action whose shortcut it is.

import { useEffect, useRef } from "react";
import type { ActionContext } from "./action";
import type { ActionRegistry } from "./registry";
import { actionForKey, isTypingTarget } from "./shortcuts";

export function useKeyboardActions(registry: ActionRegistry, context: ActionContext): void {
  // The listener stays for the page's life; it reads the context of the latest render.
  const latest = useRef(context);
  useEffect(() => {
    latest.current = context;
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current;
      const press = {
        key: event.key,
        code: event.code,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        shiftKey: event.shiftKey,
        typing: isTypingTarget(event.target),
      };
      const action = actionForKey(registry.all(), press, current, current.library.ui.hotkeysEnabled);
      if (!action) return;
      if (!action.keepsDefault) event.preventDefault();
      action.run(current);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [registry]);
}
