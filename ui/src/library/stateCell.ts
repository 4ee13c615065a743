// One value that listeners watch (React through useSyncExternalStore): replaced whole on every
// change, so a reader always sees a consistent state. Every holder of the page's state is one;
// holders whose changes are events rather than a new value use an Emitter (./emitter.ts).

import { Emitter } from "./emitter";

export class StateCell<T extends object> {
  private readonly changes = new Emitter();

  constructor(private value: T) {}

  get = (): T => this.value;

  subscribe = (listener: () => void): (() => void) => this.changes.on(listener);

  /** Merges the change into the value and tells the listeners. */
  protected set(change: Partial<T>): void {
    this.replace({ ...this.value, ...change });
  }

  /** Puts a whole new value in place and tells the listeners. */
  protected replace(value: T): void {
    this.value = value;
    this.changes.emit();
  }

  /** Stops every listener, for a holder that is done. */
  protected stopListeners(): void {
    this.changes.clear();
  }
}
