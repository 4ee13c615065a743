// The registered actions by id. Menus and the toolbar name actions by id, so an unknown or doubled
// id is a mistake in the page itself and fails loudly at start-up.

import type { Action } from "./action";

export class ActionRegistry {
  private readonly byId = new Map<string, Action>();

  constructor(actions: readonly Action[] = []) {
    for (const action of actions) this.register(action);
  }

  register(action: Action): void {
    if (this.byId.has(action.id)) throw new Error(`action ${action.id} is registered twice`);
    this.byId.set(action.id, action);
  }

  get(id: string): Action {
    const action = this.byId.get(id);
    if (!action) throw new Error(`no action ${id} is registered`);
    return action;
  }

  all(): readonly Action[] {
    return [...this.byId.values()];
  }
}
