// An error that appears in a dialog is brought into view: a tall dialog scrolls, and an error box
// below the fold would otherwise make a refused action look as if nothing had happened.

import { useEffect, useRef } from "react";

/** A ref for the element that shows TEXT; whenever TEXT becomes a new non-empty text, the element is scrolled into view. */
export function useScrollIntoViewWhenShown<T extends HTMLElement>(text: string) {
  const element = useRef<T | null>(null);
  useEffect(() => {
    if (text === "") return;
    element.current?.scrollIntoView?.({ block: "nearest" });
  }, [text]);
  return element;
}
