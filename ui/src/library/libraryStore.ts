// The page's one library: an immutable snapshot replaced on every change, with listeners (the
// persistence driver and React through useSyncExternalStore).

import type { Snapshot } from "./records";

export type SnapshotUpdate = (current: Snapshot) => Snapshot;

export class LibraryStore {
  private snapshot: Snapshot;
  private readonly listeners = new Set<() => void>();

  constructor(initial: Snapshot) {
    this.snapshot = initial;
  }

  get = (): Snapshot => this.snapshot;

  update(change: SnapshotUpdate): void {
    const next = change(this.snapshot);
    if (next === this.snapshot) return;
    this.snapshot = next;
    for (const listener of [...this.listeners]) listener();
  }

  replace(next: Snapshot): void {
    this.update(() => next);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}
