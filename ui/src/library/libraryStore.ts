// The page's one library: an immutable snapshot replaced on every change, with listeners (the
// persistence driver and the page's services). The window draws the library through a channel
// of its own, which a change may pass by for a while: a refresh merges and writes what it fetched
// far more often than the window needs to be drawn again, and each drawing of a big library costs
// the page more than the merge it shows.

import type { Snapshot } from "./records";
import { StateCell } from "./stateCell";
import { Emitter } from "./emitter";

export type SnapshotUpdate = (current: Snapshot) => Snapshot;

export class LibraryStore extends StateCell<Snapshot> {
  private shown: Snapshot = this.get();
  private readonly draws = new Emitter();

  /** The library as the window draws it: the current one but for undrawn changes since. */
  drawn = (): Snapshot => this.shown;

  /** Listens for the window's drawings; answers the function that stops it. */
  subscribeDrawn = (listener: () => void): (() => void) => this.draws.on(listener);

  update(change: SnapshotUpdate): void {
    if (!this.change(change)) return;
    this.draw();
  }

  /**
   * A change that every listener hears but the window draws only with the next drawn change or
   * draw(): what a refresh merges between the drawings it spaces out.
   */
  updateUndrawn(change: SnapshotUpdate): void {
    this.change(change);
  }

  /** Draws the current library when the window shows an older one. */
  draw(): void {
    if (this.shown === this.get()) return;
    this.shown = this.get();
    this.draws.emit();
  }

  override replace(next: Snapshot): void {
    this.update(() => next);
  }

  private change(change: SnapshotUpdate): boolean {
    const next = change(this.get());
    if (next === this.get()) return false;
    super.replace(next);
    return true;
  }
}
