// Persistence held off while the database changes under the page, and the reload that follows.
//
// Once the host has changed the database (emptied it, or switched to another file), the page's
// library no longer matches what the store holds: a change set built against the old library
// would be written into the new database as a fragment of the old one. So a hold that has seen
// the change keeps persistence off for good; only a failure before the change switches it on.

import type { PersistenceDriver } from "../persistence/persistenceDriver";

export type PersistenceSwitch = Pick<PersistenceDriver, "setPersistenceEnabled" | "retire">;

/** Loads the page again; the start-up load then reads the library from the store anew. */
export function reloadPage(): void {
  window.location.reload();
}

export class PersistenceHold {
  private changed = false;

  private constructor(
    private readonly persistence: PersistenceSwitch,
    private readonly reload: () => void,
  ) {
    persistence.setPersistenceEnabled(false);
  }

  /** Switches persistence off (which also drops a change set waiting for its quiet period). */
  static stop(persistence: PersistenceSwitch, reload: () => void = reloadPage): PersistenceHold {
    return new PersistenceHold(persistence, reload);
  }

  /** The database under the page has changed: nothing this page holds may be written again. */
  databaseChanged(): void {
    this.changed = true;
    this.persistence.retire();
  }

  get databaseHasChanged(): boolean {
    return this.changed;
  }

  /** After a failure: persistence on again, unless the database changed meanwhile. Answers whether it did. */
  resume(): boolean {
    if (this.changed) return false;
    this.persistence.setPersistenceEnabled(true);
    return true;
  }

  /** Leaves persistence off and loads the page again. */
  reloadPage(): void {
    this.databaseChanged();
    this.reload();
  }
}
