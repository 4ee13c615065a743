// What Escape closes: the first open layer of an ordered list (a question answered no, the
// topmost dialog of its own kind), or, when none of those is open, every other dialog and menu at
// once. Each dialog adds its closer for as long as the page shows it.

export type FirstCloser = () => boolean;
export type TogetherCloser = () => void;

export class EscapeLayers {
  private readonly first: Array<{ readonly rank: number; readonly close: FirstCloser }> = [];
  private readonly together = new Set<TogetherCloser>();

  /** A layer closed on its own before anything else; lower ranks are tried first. */
  addFirst(rank: number, close: FirstCloser): () => void {
    const entry = { rank, close };
    this.first.push(entry);
    this.first.sort((a, b) => a.rank - b.rank);
    return () => {
      const index = this.first.indexOf(entry);
      if (index >= 0) this.first.splice(index, 1);
    };
  }

  addTogether(close: TogetherCloser): () => void {
    this.together.add(close);
    return () => this.together.delete(close);
  }

  press(): void {
    for (const entry of [...this.first]) if (entry.close()) return;
    for (const close of [...this.together]) close();
  }
}
