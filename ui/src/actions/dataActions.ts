// Backups, OPML and the storage budget, all behind the data dialog.

import type { Action } from "./action";
import { notYetBuilt } from "./action";

export const DATA_ACTIONS: readonly Action[] = [{ id: "data.open", label: "Данные и хранение…", ...notYetBuilt }];
