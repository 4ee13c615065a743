// A holder of state that edits the library: it reads the store's latest library and its language,
// dates what it makes by the page's clock and names what it adds with fresh ids. The reading
// controller, the sources pane's menus, the add-source dialog, the folder manager, the starter
// catalog and the data dialog are each one.

import type { LibraryStore } from "../library/libraryStore";
import type { Locale, Snapshot } from "../library/records";
import { StateCell } from "../library/stateCell";
import { translate } from "../texts/translate";
import type { TextValues } from "../texts/translate";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export interface LibraryCellDeps {
  readonly store: LibraryStore;
  /** The page's clock: what is made is dated by it. */
  readonly clock: Clock;
  /** Names what is added; a random UUID when not given. */
  readonly newId?: () => string;
}

export class LibraryCell<T extends object, Deps extends LibraryCellDeps> extends StateCell<T> {
  constructor(
    protected readonly deps: Deps,
    initial: T,
  ) {
    super(initial);
  }

  protected get library(): Snapshot {
    return this.deps.store.get();
  }

  protected get locale(): Locale {
    return this.library.ui.locale;
  }

  protected t(text: string, values?: TextValues): string {
    return translate(this.locale, text, values);
  }

  protected now(): Date {
    return currentDate(this.deps.clock);
  }

  protected newId(): string {
    return this.deps.newId ? this.deps.newId() : crypto.randomUUID();
  }
}
