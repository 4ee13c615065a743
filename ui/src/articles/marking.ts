// Marks on articles: favourite and read later (times or null), and read.

import type { Snapshot } from "../library/records";

export type MarkField = "favoriteAt" | "readLaterAt";

export interface MarkToggle {
  readonly state: Snapshot;
  readonly previous: string | null;
  readonly next: string | null;
}

/** Flips a mark: set to now when it was empty, emptied otherwise; null for an unknown article. */
export function toggleMark(state: Snapshot, articleId: string, field: MarkField, now: string): MarkToggle | null {
  const index = state.articles.findIndex((article) => article.id === articleId);
  if (index < 0) return null;
  const article = state.articles[index]!;
  const previous = article[field];
  const next = previous === null ? now : null;
  const articles = state.articles.slice();
  articles[index] = { ...article, [field]: next };
  return { state: { ...state, articles }, previous, next };
}

/** Puts a mark back to a given value (the undo of a toggle). */
export function setMark(state: Snapshot, articleId: string, field: MarkField, value: string | null): Snapshot {
  let changed = false;
  const articles = state.articles.map((article) => {
    if (article.id !== articleId || article[field] === value) return article;
    changed = true;
    return { ...article, [field]: value };
  });
  return changed ? { ...state, articles } : state;
}

export function toggleRead(state: Snapshot, articleId: string): Snapshot {
  let changed = false;
  const articles = state.articles.map((article) => {
    if (article.id !== articleId) return article;
    changed = true;
    return { ...article, read: !article.read };
  });
  return changed ? { ...state, articles } : state;
}
