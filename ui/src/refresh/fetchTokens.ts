// Generation tokens: a fetch result counts only while nothing newer has been asked of its feed and
// kind, and no restore, move or reset has happened since it started.

export type FetchKind = "refresh" | "history";

export interface FetchToken {
  readonly epoch: number;
  readonly generation: number;
  readonly kind: FetchKind;
}

export class FetchTokens {
  private epoch = 0;
  private readonly generations: Record<FetchKind, Map<string, number>> = { refresh: new Map(), history: new Map() };
  private readonly retryWaits = new Map<string, unknown>();

  takeFetchToken(feedId: string, kind: FetchKind): FetchToken {
    const generation = (this.generations[kind].get(feedId) ?? 0) + 1;
    this.generations[kind].set(feedId, generation);
    return { epoch: this.epoch, generation, kind };
  }

  fetchTokenCurrent(feedId: string, token: FetchToken): boolean {
    return token.epoch === this.epoch && token.generation === (this.generations[token.kind].get(feedId) ?? 0);
  }

  /** All fetches (no feed given), or both kinds of one feed, become stale. */
  invalidateFetches(feedId?: string): void {
    if (feedId === undefined) {
      this.epoch += 1;
      this.generations.refresh.clear();
      this.generations.history.clear();
      this.retryWaits.clear();
      return;
    }
    this.retryWaits.delete(feedId);
    for (const kind of ["refresh", "history"] as const) {
      this.generations[kind].set(feedId, (this.generations[kind].get(feedId) ?? 0) + 1);
    }
  }

  /** The older-pages loader's waits before it tries a feed again; a good refresh clears its wait. */
  setRetryWait(feedId: string, wait: unknown): void {
    this.retryWaits.set(feedId, wait);
  }

  retryWait(feedId: string): unknown {
    return this.retryWaits.get(feedId);
  }

  clearRetryWait(feedId: string): void {
    this.retryWaits.delete(feedId);
  }
}
