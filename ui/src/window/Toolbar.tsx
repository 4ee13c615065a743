// The toolbar: the registered actions it names, then the text-size group for all columns, then
// whatever the panes place at its end (the search box and the date filter).

import { useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import type { Texts } from "../texts/useTexts";
import type { Action, ActionContext } from "../actions/action";
import { isEnabled, labelText, shownLabel } from "../actions/action";
import type { ActionRegistry } from "../actions/registry";
import { TEXT_SCALE_GROUP, TOOLBAR } from "../actions/menus";

export interface ToolbarProps {
  readonly texts: Texts;
  readonly registry: ActionRegistry;
  readonly context: ActionContext;
  /** Drawn at the toolbar's end. */
  readonly extra?: ReactNode;
}

export function Toolbar({ texts, registry, context, extra }: ToolbarProps) {
  const { t } = texts;
  // The list's actions are enabled by what the list holds, which the search text decides; the
  // window is not drawn again for a letter typed, so the toolbar follows the text itself.
  useSyncExternalStore(context.reading.subscribe, context.reading.getSearch);
  const percent = Math.round(context.library.ui.textScale * 100);
  const enabled = (action: Action) => isEnabled(action, context);
  const [decrease, reset, increase] = [TEXT_SCALE_GROUP.decrease, TEXT_SCALE_GROUP.reset, TEXT_SCALE_GROUP.increase].map((id) =>
    registry.get(id),
  ) as [Action, Action, Action];
  return (
    <div className="toolbar" role="toolbar">
      {TOOLBAR.map((id) => {
        const action = registry.get(id);
        const look = action.toolbar;
        const classes = ["toolbar-button", look?.primary ? "primary" : "", look?.desktopOnly ? "desktop-only" : ""];
        return (
          <button
            type="button"
            key={id}
            className={classes.filter((name) => name !== "").join(" ")}
            disabled={!enabled(action)}
            onClick={() => action.run(context)}
          >
            <span aria-hidden="true">{look?.icon}</span> {shownLabel(action, context, "toolbar")}
          </button>
        );
      })}
      <div className="text-size-group" role="group" aria-label={t("Масштаб текста во всех колонках")}>
        <button
          type="button"
          className="toolbar-button text-size-step"
          aria-label={labelText(decrease.label, texts)}
          title={labelText(decrease.label, texts)}
          disabled={!enabled(decrease)}
          onClick={() => decrease.run(context)}
        >
          −
        </button>
        <button
          type="button"
          className="toolbar-button text-size-value"
          title={labelText(reset.label, texts)}
          aria-label={t("Масштаб текста {percent} процентов. Сбросить", { percent })}
          onClick={() => reset.run(context)}
        >
          {`A\u00a0${percent}%`}
        </button>
        <button
          type="button"
          className="toolbar-button text-size-step"
          aria-label={labelText(increase.label, texts)}
          title={labelText(increase.label, texts)}
          disabled={!enabled(increase)}
          onClick={() => increase.run(context)}
        >
          ＋
        </button>
      </div>
      {extra}
    </div>
  );
}
