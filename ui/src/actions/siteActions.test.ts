import type { ActionContext } from "./action";
import { createActionRegistry } from "./menus";
import { press } from "./testKeys";
import { actionForKey } from "./shortcuts";
import type { SiteController } from "../site/siteController";

/** Just what the site actions read of the context: Site mode showing or not, and its zoom calls. */
function contextWith(showing: boolean, calls: string[]): ActionContext {
  const site = { showing: () => showing, handleZoomRequest: (action: string) => void calls.push(action) };
  return { site: site as unknown as SiteController } as ActionContext;
}

test.each([
  [press("=", { ctrlKey: true }), "in"],
  [press("+", { ctrlKey: true, shiftKey: true }), "in"],
  [press("Add", { metaKey: true }), "in"],
  [press("-", { ctrlKey: true }), "out"],
  [press("_", { ctrlKey: true, shiftKey: true }), "out"],
  [press("Subtract", { ctrlKey: true }), "out"],
  [press("0", { ctrlKey: true, altKey: true }), "reset"],
  [press("0"), null],
  [press("+"), null],
])("the key %o in Site mode, with shortcuts off, zooms %s", (key, action) => {
  const calls: string[] = [];
  const context = contextWith(true, calls);
  const found = actionForKey(createActionRegistry().all(), key, context, false);
  found?.run(context);
  expect(calls).toEqual(action ? [action] : []);
});

test("outside Site mode the zoom keys do nothing", () => {
  const context = contextWith(false, []);
  expect(actionForKey(createActionRegistry().all(), press("=", { ctrlKey: true }), context, true)).toBeUndefined();
});
