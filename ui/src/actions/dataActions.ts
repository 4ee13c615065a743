// Backups, OPML and the storage budget, all behind the data dialog.

import type { Action } from "./action";

export const DATA_ACTIONS: readonly Action[] = [
  {
    id: "data.open",
    label: "Данные и хранение…",
    run: ({ cache }) => cache.openDialog(),
  },
];
