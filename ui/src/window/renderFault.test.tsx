// A part of the window that fails while drawing: the rest of the window, its title bar and the
// close flow stay, the failed part says what failed, and the failure reaches the page's log.
import { act } from "react";
import { mountWindow, waitFor } from "./pageTestKit";
import type { MountedWindow } from "./pageTestKit";
import { mountRoot } from "../testing/mountTestKit";
import { FakeHost } from "../host/fakeHost";
import { RenderFault } from "../feedback/RenderFault";
import { textsFor } from "../texts/testTexts";

const fault = vi.hoisted(() => ({ list: false }));
vi.mock("../articles/ArticleListPane", async (original) => {
  const real = await original<typeof import("../articles/ArticleListPane")>();
  return {
    ...real,
    ArticleListPane: (props: Parameters<typeof real.ArticleListPane>[0]) => {
      if (fault.list) throw new Error("списку нечего показать");
      return real.ArticleListPane(props);
    },
  };
});

let shown: MountedWindow | null = null;
let errors: { mock: { calls: unknown[][] } };

beforeEach(() => {
  localStorage.clear();
  fault.list = false;
  errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  shown?.unmount();
  shown = null;
  vi.restoreAllMocks();
});

const click = (element: Element) => act(async () => void element.dispatchEvent(new MouseEvent("click", { bubbles: true })));

test("a pane that fails shows what failed in its place; the other panes, the title bar and the close flow stay", async () => {
  fault.list = true;
  const host = new FakeHost();
  shown = await mountWindow(host);
  const mount = shown.element;
  const failed = mount.querySelector(".render-fault-pane");
  expect(failed?.getAttribute("aria-label")).toBe("Список публикаций");
  expect(failed?.textContent).toContain("ОШИБКА ОТОБРАЖЕНИЯ");
  expect(failed?.textContent).toContain("списку нечего показать");
  expect([...failed!.querySelectorAll("button")].map((button) => button.textContent)).toEqual(["↻ ПЕРЕЗАГРУЗИТЬ СТРАНИЦУ"]);
  expect(mount.querySelector(".sources-pane")).not.toBeNull();
  expect(mount.querySelector(".title-bar .caption-close")).not.toBeNull();
  expect(errors.mock.calls.some((call) => String(call[0]) === "[kavri:render] Список публикаций")).toBe(true);

  await click(mount.querySelector(".caption-close")!);
  await waitFor("the exit", () => host.callsOf("exit_application").length > 0);
});

test("a dialog that fails shows over the window with its name and the way on", async () => {
  const { element, root, unmount } = mountRoot();
  const texts = textsFor("en");
  const Broken = () => {
    throw new Error("no rows");
  };
  await act(async () =>
    root.render(
      <RenderFault texts={texts} what="DATA AND STORAGE" variant="dialog">
        <Broken />
      </RenderFault>,
    ),
  );
  const dialog = element.querySelector(".modal-backdrop [role=alertdialog]");
  expect(dialog?.getAttribute("aria-label")).toBe("DATA AND STORAGE");
  expect(dialog?.textContent).toContain("DISPLAY ERROR");
  expect(dialog?.textContent).toContain("Could not show: DATA AND STORAGE.");
  expect(dialog?.textContent).toContain("RELOAD PAGE");
  unmount();
});
