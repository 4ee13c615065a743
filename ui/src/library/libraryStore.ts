// The page's one library: an immutable snapshot replaced on every change, with listeners (the
// persistence driver and React through useSyncExternalStore).

import type { Snapshot } from "./records";
import { StateCell } from "./stateCell";

export type SnapshotUpdate = (current: Snapshot) => Snapshot;

export class LibraryStore extends StateCell<Snapshot> {
  update(change: SnapshotUpdate): void {
    const next = change(this.get());
    if (next === this.get()) return;
    super.replace(next);
  }

  override replace(next: Snapshot): void {
    this.update(() => next);
  }
}
