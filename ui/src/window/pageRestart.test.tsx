// A page the host loaded again after its web process ended says so once its library is back, in
// the stored language; an ordinary start says nothing.
import { mountWindow, waitFor } from "./pageTestKit";
import type { MountedWindow } from "./pageTestKit";
import { FakeHost } from "../host/fakeHost";

let shown: MountedWindow | null = null;
const flagged = window as { __kavriPageRestarted?: boolean };

afterEach(() => {
  shown?.unmount();
  shown = null;
  delete flagged.__kavriPageRestarted;
});

const sticky = () => shown!.element.querySelector(".sticky-toast")?.textContent ?? "";

test.each([
  { locale: "ru", text: "Страница KAVRI перезапущена" },
  { locale: "en", text: "The KAVRI page was restarted" },
])("restarted by the host, the page tells it once the library is back ($locale)", async ({ locale, text }) => {
  const host = new FakeHost();
  host.ui = { ...host.ui, locale };
  flagged.__kavriPageRestarted = true;
  shown = await mountWindow(host);
  await waitFor("the notice", () => sticky().includes(text));
});

test("an ordinary start says nothing of a restart", async () => {
  // The desktop shows once the load has ended, and the notice would come with that end.
  shown = await mountWindow(new FakeHost());
  expect(sticky()).toBe("");
});
