// The application's own actions: leaving it, closing menus, settings and help.

import type { Action } from "./action";
import { notYetBuilt } from "./action";

export const APP_ACTIONS: readonly Action[] = [
  {
    id: "app.exit",
    label: ["Выход", "Exit"],
    shortcut: "Alt+F4",
    // The close flow saves first, whatever the shortcut setting says.
    alwaysActive: true,
    keepsMenu: true,
    run: (context) => context.startClose(),
  },
  {
    id: "app.closeMenus",
    label: ["Закрыть меню", "Close menus"],
    shortcut: "Escape",
    alwaysActive: true,
    // Dialogs answer Escape themselves; this only closes the open menu.
    keepsDefault: true,
    run: (context) => context.closeMenu(),
  },
  { id: "settings.open", label: ["Настройки", "Settings"], ...notYetBuilt },
  { id: "help.open", label: ["Справка и горячие клавиши…", "Help and keyboard shortcuts…"], ...notYetBuilt },
];
