// The one way to change a single article of the library: every edit of one article (a mark, its
// read flag, its stored body or reader copy) goes through here rather than mapping the whole list.

import type { Article, Snapshot } from "./records";

/**
 * The library with the article of this id replaced by what CHANGE makes of it; the same snapshot
 * when no article has the id or CHANGE answers the article itself.
 */
export function replaceArticle(state: Snapshot, id: string, change: (article: Article) => Article): Snapshot {
  const index = state.articles.findIndex((article) => article.id === id);
  if (index < 0) return state;
  const article = state.articles[index]!;
  const next = change(article);
  if (next === article) return state;
  const articles = state.articles.slice();
  articles[index] = next;
  return { ...state, articles };
}
