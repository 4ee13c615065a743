// The one way the window's panes reach the page's services: the runtime made at the page's start,
// handed down through this context.

import { createContext, useContext } from "react";
import type { AppRuntime } from "./appRuntime";

export const RuntimeContext = createContext<AppRuntime | null>(null);

export function useRuntime(): AppRuntime {
  const runtime = useContext(RuntimeContext);
  if (!runtime) throw new Error("The window is drawn outside the page's runtime.");
  return runtime;
}
