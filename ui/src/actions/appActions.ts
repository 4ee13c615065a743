// The application's own actions: leaving it, closing menus, settings and help.

import type { Action } from "./action";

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
    id: "app.noFullScreen",
    label: ["Полный экран", "Full screen"],
    // The window keeps its own chrome: the key's full screen is refused, whatever the settings say.
    shortcut: "F11",
    alwaysActive: true,
    run: () => undefined,
  },
  {
    id: "app.closeMenus",
    label: ["Закрыть меню", "Close menus"],
    shortcut: "Escape",
    alwaysActive: true,
    // The window closes the topmost question, or else every open dialog and menu at once.
    keepsDefault: true,
    run: (context) => context.closeMenu(),
  },
  { id: "settings.open", label: ["Настройки", "Settings"], run: ({ dialogs }) => dialogs.openSettings() },
  {
    id: "help.open",
    label: ["Справка и горячие клавиши…", "Help and keyboard shortcuts…"],
    run: ({ dialogs }) => dialogs.openHelp(),
  },
];
