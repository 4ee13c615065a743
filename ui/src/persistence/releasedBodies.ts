// What a written library lets go of: the bodies that came with fetched items and are now stored.
// As after a start, the page keeps the bodies of the newest articles and of those it loaded, and
// loads any other when it is opened.

import { NO_ARTICLE_BODY, holdsArticleBody } from "../library/records";
import type { Article } from "../library/records";
import { handOnListIds } from "../library/fetchMerge";

/** How many of the newest articles keep their bodies, as the first load gives them. */
export const FIRST_LOAD_BODIES = 50;

/**
 * The records of WRITTEN past the newest whose bodies may go, each with its twin without a body;
 * KEPT names the articles whose bodies the page holds on purpose (loaded, or being loaded).
 */
export function releasableBodies(written: readonly Article[], kept: (id: string) => boolean): Map<Article, Article> {
  const released = new Map<Article, Article>();
  for (let index = FIRST_LOAD_BODIES; index < written.length; index += 1) {
    const article = written[index]!;
    if (!holdsArticleBody(article) || kept(article.id)) continue;
    released.set(article, { ...article, ...NO_ARTICLE_BODY });
  }
  return released;
}

/**
 * ARTICLES with each record of RELEASED past the newest replaced by its twin; the same list when
 * none is there. A record replaced since the write is not among them and keeps its body.
 */
export function withBodiesReleased(articles: readonly Article[], released: ReadonlyMap<Article, Article>): readonly Article[] {
  let kept: Article[] | null = null;
  for (let index = FIRST_LOAD_BODIES; index < articles.length; index += 1) {
    const twin = released.get(articles[index]!);
    if (twin === undefined) continue;
    kept ??= articles.slice();
    kept[index] = twin;
  }
  if (kept) handOnListIds(articles, kept);
  return kept ?? articles;
}
