// Whether the page is at most 760 pixels wide: the layout of section tabs instead of splitters.

import { useCallback, useSyncExternalStore } from "react";
import { NARROW_LAYOUT_MAX } from "../layout/paneLayout";

export function useNarrowLayout(): boolean {
  const query = `(max-width: ${NARROW_LAYOUT_MAX}px)`;
  const subscribe = useCallback((listener: () => void) => {
    window.addEventListener("resize", listener);
    return () => window.removeEventListener("resize", listener);
  }, []);
  return useSyncExternalStore(subscribe, () =>
    typeof window.matchMedia === "function" ? window.matchMedia(query).matches : window.innerWidth <= NARROW_LAYOUT_MAX,
  );
}
