// The look of the window: the theme picker, the pane sizes and the text scale of all columns.

import { TEXT_SCALE } from "../library/uiSettings";
import { resetPanelSizes, stepTextScale } from "../layout/paneLayout";
import type { Action } from "./action";

export const VIEW_ACTIONS: readonly Action[] = [
  {
    id: "look.appearance",
    label: ["Оформление…", "Appearance…"],
    run: (context) => context.openThemePicker(),
  },
  {
    id: "layout.resetPanelSizes",
    label: ["Сбросить размеры панелей", "Reset panel sizes"],
    run: (context) => context.updateUi((settings) => resetPanelSizes(settings, context.workspaceWidth())),
  },
  {
    id: "textScale.decrease",
    label: "Уменьшить текст",
    enabled: (context) => context.library.ui.textScale > TEXT_SCALE.min,
    run: (context) => context.updateUi((settings) => ({ ...settings, textScale: stepTextScale(settings.textScale, -1) })),
  },
  {
    id: "textScale.reset",
    label: "Сбросить масштаб текста",
    run: (context) => context.updateUi((settings) => (settings.textScale === 1 ? settings : { ...settings, textScale: 1 })),
  },
  {
    id: "textScale.increase",
    label: "Увеличить текст",
    enabled: (context) => context.library.ui.textScale < TEXT_SCALE.max,
    run: (context) => context.updateUi((settings) => ({ ...settings, textScale: stepTextScale(settings.textScale, 1) })),
  },
];
