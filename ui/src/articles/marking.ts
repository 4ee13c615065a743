// Marks on articles: favourite and read later (times or null), and read.

import type { Snapshot } from "../library/records";
import { replaceArticle } from "../library/replaceArticle";

export type MarkField = "favoriteAt" | "readLaterAt";

export interface MarkToggle {
  readonly state: Snapshot;
  readonly previous: string | null;
  readonly next: string | null;
}

/** Flips a mark: set to now when it was empty, emptied otherwise; null for an unknown article. */
export function toggleMark(state: Snapshot, articleId: string, field: MarkField, now: string): MarkToggle | null {
  let previous: string | null = null;
  let next: string | null = null;
  const changed = replaceArticle(state, articleId, (article) => {
    previous = article[field];
    next = previous === null ? now : null;
    return { ...article, [field]: next };
  });
  return changed === state ? null : { state: changed, previous, next };
}

/** Puts a mark back to a given value (the undo of a toggle). */
export function setMark(state: Snapshot, articleId: string, field: MarkField, value: string | null): Snapshot {
  return replaceArticle(state, articleId, (article) => (article[field] === value ? article : { ...article, [field]: value }));
}

export function toggleRead(state: Snapshot, articleId: string): Snapshot {
  return replaceArticle(state, articleId, (article) => ({ ...article, read: !article.read }));
}
