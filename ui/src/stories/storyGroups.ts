// Union-find over the articles of a window, joined along scored edges, that never puts two
// articles of one feed into one group. Each group keeps its members and the scores that made it
// as lists threaded through typed arrays, so joining two groups moves nothing.

import { int32Of } from "./typedLists";

/** The edges found so far, as parallel arrays: left and right window numbers and the score. */
export class Edges {
  readonly left: Int32Array;
  readonly right: Int32Array;
  readonly score: Float64Array;
  count = 0;

  constructor(capacity: number) {
    this.left = new Int32Array(capacity);
    this.right = new Int32Array(capacity);
    this.score = new Float64Array(capacity);
  }

  add(left: number, right: number, score: number): void {
    this.left[this.count] = left;
    this.right[this.count] = right;
    this.score[this.count] = score;
    this.count += 1;
  }

  /** The edge numbers by score, highest first, then by left, then by right, ascending. */
  strongestFirst(): Int32Array {
    const { left, right, score } = this;
    const order = new Int32Array(this.count);
    for (let edge = 0; edge < this.count; edge += 1) order[edge] = edge;
    // Answers small integers only: a fractional difference of scores would be a new heap number
    // for every comparison.
    return order.sort((a, b) =>
      score[a]! > score[b]! ? -1 : score[a]! < score[b]! ? 1 : left[a]! - left[b]! || right[a]! - right[b]!,
    );
  }
}

export class StoryGroups {
  private readonly parent: Int32Array;
  /** The next member of an article's group, -1 after the last; a group's list starts at its root. */
  private readonly nextMember: Int32Array;
  private readonly lastMember: Int32Array;
  private readonly size: Int32Array;
  /** Each group's recorded scores: a list of edge numbers in the order they were recorded. */
  private readonly firstScore: Int32Array;
  private readonly lastScore: Int32Array;
  private readonly nextScore: Int32Array;
  private readonly scoreCount: Int32Array;
  /** Feeds seen in one group while another is checked against it, marked with `stamp`. */
  private readonly seen: Int32Array;
  private stamp = 0;

  constructor(
    private readonly feeds: Int32Array,
    feedCount: number,
    private readonly edges: Edges,
  ) {
    const count = feeds.length;
    this.parent = int32Of(count, (index) => index);
    this.nextMember = new Int32Array(count).fill(-1);
    this.lastMember = int32Of(count, (index) => index);
    this.size = new Int32Array(count).fill(1);
    this.firstScore = new Int32Array(count).fill(-1);
    this.lastScore = new Int32Array(count).fill(-1);
    this.nextScore = new Int32Array(edges.count).fill(-1);
    this.scoreCount = new Int32Array(count);
    this.seen = new Int32Array(feedCount);
  }

  /** Roots are found with path halving. */
  root(index: number): number {
    const { parent } = this;
    let at = index;
    while (parent[at] !== at) {
      parent[at] = parent[parent[at]!]!;
      at = parent[at]!;
    }
    return at;
  }

  join(edge: number): void {
    const left = this.root(this.edges.left[edge]!);
    const right = this.root(this.edges.right[edge]!);
    if (left === right) {
      this.recordScore(left, edge);
      return;
    }
    if (this.shareAFeed(left, right)) return;
    const keep = Math.min(left, right);
    const attached = Math.max(left, right);
    this.parent[attached] = keep;
    this.nextMember[this.lastMember[keep]!] = attached;
    this.lastMember[keep] = this.lastMember[attached]!;
    this.size[keep]! += this.size[attached]!;
    if (this.firstScore[attached]! >= 0) {
      if (this.firstScore[keep]! < 0) this.firstScore[keep] = this.firstScore[attached]!;
      else this.nextScore[this.lastScore[keep]!] = this.firstScore[attached]!;
      this.lastScore[keep] = this.lastScore[attached]!;
      this.scoreCount[keep]! += this.scoreCount[attached]!;
    }
    this.recordScore(keep, edge);
  }

  private recordScore(root: number, edge: number): void {
    if (this.firstScore[root]! < 0) this.firstScore[root] = edge;
    else this.nextScore[this.lastScore[root]!] = edge;
    this.lastScore[root] = edge;
    this.scoreCount[root]! += 1;
  }

  private shareAFeed(a: number, b: number): boolean {
    const { feeds, seen, nextMember } = this;
    this.stamp += 1;
    for (let member = a; member >= 0; member = nextMember[member]!) seen[feeds[member]!] = this.stamp;
    for (let member = b; member >= 0; member = nextMember[member]!) if (seen[feeds[member]!] === this.stamp) return true;
    return false;
  }

  /** The number of articles in the group of a root. */
  sizeOf(root: number): number {
    return this.size[root]!;
  }

  /** The mean of a root's recorded scores, summed in the order they were recorded; NaN for none. */
  meanScore(root: number): number {
    let sum = 0;
    for (let edge = this.firstScore[root]!; edge >= 0; edge = this.nextScore[edge]!) sum += this.edges.score[edge]!;
    return sum / this.scoreCount[root]!;
  }

  scoreCountOf(root: number): number {
    return this.scoreCount[root]!;
  }
}
