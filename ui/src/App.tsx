import { useState } from "react";
import type { ShellApi } from "./host/api";
import { AppWindow } from "./window/AppWindow";
import { createAppRuntime } from "./window/appRuntime";

export function App({ shell }: { shell: ShellApi | null }) {
  const [runtime] = useState(() => createAppRuntime(shell));
  return <AppWindow runtime={runtime} />;
}
