import { createRoot } from "react-dom/client";
import { act } from "react";
import { App } from "./App";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

test("the app renders its root", () => {
  const host = document.createElement("div");
  act(() => createRoot(host).render(<App />));
  expect(host.querySelector(".kavri-app")?.textContent).toBe("KAVRI");
});
