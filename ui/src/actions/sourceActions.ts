// Adding and refreshing sources, the starter catalog and the folders.

import type { Action } from "./action";

export const SOURCE_ACTIONS: readonly Action[] = [
  {
    id: "sources.add",
    label: "Добавить источник…",
    shortcut: "Ctrl+N",
    toolbar: { label: "ДОБАВИТЬ ИСТОЧНИК", icon: "＋", primary: true },
    run: ({ dialogs }) => dialogs.openAddSource(),
  },
  { id: "catalog.open", label: "Каталог источников…", run: ({ dialogs }) => dialogs.openCatalog() },
  {
    id: "sources.refreshAll",
    label: "ОБНОВИТЬ ЛЕНТУ",
    shortcut: "F5",
    toolbar: { icon: "↻" },
    enabled: ({ libraryLoaded }) => libraryLoaded,
    run: ({ reading }) => reading.refreshAll(),
  },
  {
    id: "folders.manage",
    label: ["Управление папками…", "Manage folders…"],
    run: ({ dialogs }) => dialogs.openFolderManager(),
  },
];
