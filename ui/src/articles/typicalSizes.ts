// The heights the list's rows have had lately, by kind. A row not yet measured is placed at the
// height most rows of its kind were measured at, rather than at a fixed guess: when the guess is
// right, the rows a search or a new view brings keep their places once the frame that lays them
// out measures them, and the frame is not laid out a second time with every row below moved.

export class TypicalSizes {
  private readonly recent = new Map<string, number[]>();
  private readonly typicalOf = new Map<string, number>();

  /** KEEP: how many of the latest sizes of a kind decide its typical size. */
  constructor(private readonly keep = 32) {}

  /** A row of KIND measured at SIZE; nothing (a hidden row) is not a size. */
  add(kind: string, size: number): void {
    if (!(size > 0)) return;
    let sizes = this.recent.get(kind);
    if (!sizes) this.recent.set(kind, (sizes = []));
    sizes.push(size);
    if (sizes.length > this.keep) sizes.shift();
    this.typicalOf.set(kind, mostCommon(sizes));
  }

  /** The size most of the latest rows of KIND had (the latest of them on a tie); undefined before any. */
  typical(kind: string): number | undefined {
    return this.typicalOf.get(kind);
  }
}

function mostCommon(sizes: readonly number[]): number {
  const counts = new Map<number, number>();
  let most = 0;
  for (const size of sizes) {
    const count = (counts.get(size) ?? 0) + 1;
    counts.set(size, count);
    most = Math.max(most, count);
  }
  for (let index = sizes.length - 1; index > 0; index -= 1) if (counts.get(sizes[index]!) === most) return sizes[index]!;
  return sizes[0]!;
}
