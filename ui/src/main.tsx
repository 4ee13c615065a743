// The page entry. The visual bootstrap is imported first so that it runs before anything renders,
// and the start-up load's questions to the host are asked next, before the rest is evaluated.
import "./bootstrap/start";
import { startupReplies } from "./host/startupAsks";
import "./look/styles/index.css";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { createAppRuntime } from "./window/appRuntime";
import { createShell } from "./host/shellBridge";
import { createFakeHost } from "./host/fakeHost";
import { installDevFixtures } from "./dev/devFixtures";

const root = document.getElementById("root");
if (!root) throw new Error("Не найден корневой элемент KAVRI.");
// The development server has no desktop host: an in-memory one stands in for it there.
function developmentHost() {
  const host = createFakeHost();
  installDevFixtures(host, window.location.search);
  return host;
}
const shell = createShell(startupReplies) ?? (import.meta.env.DEV ? developmentHost() : null);
// The services are made before React draws the boot screen: the runtime asks the host for the
// library as it is made, so the host reads it while the page draws.
const runtime = createAppRuntime(shell);
createRoot(root).render(<App runtime={runtime} />);
