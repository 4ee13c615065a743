import type { AppRuntime } from "./window/appRuntime";
import { AppWindow } from "./window/AppWindow";

/** The page's window over its RUNTIME, which main.tsx makes before anything is drawn. */
export function App({ runtime }: { runtime: AppRuntime }) {
  return <AppWindow runtime={runtime} />;
}
