// The bodies a refresh's answers left with the host, as the page holds them: after a merge, the
// page loads those it would have held had they come with their articles (the newest, and those it
// loaded), and a write the host could not fill in leaves out the new articles it lacked.

import { FIRST_LOAD_BODIES } from "./releasedBodies";
import { cameWithoutBody, handOnListIds } from "../library/fetchMerge";
import type { Article, Snapshot } from "../library/records";

/** Of ARTICLE_IDS (merged without their bodies), those whose bodies the page holds: the newest, and HELD. */
export function bodiesToHold(
  articles: readonly Article[],
  articleIds: readonly string[],
  held: (id: string) => boolean,
): string[] {
  const newest = new Set<string>();
  for (const article of articles.slice(0, FIRST_LOAD_BODIES)) if (cameWithoutBody(article)) newest.add(article.id);
  return articleIds.filter((id) => newest.has(id) || held(id));
}

/** STATE with BODIES given to the articles still as they were merged without them. */
export function withHeldBodies(state: Snapshot, bodies: ReadonlyMap<string, string>): Snapshot {
  let articles: Article[] | null = null;
  state.articles.forEach((article, index) => {
    const content = bodies.get(article.id);
    if (content === undefined || !cameWithoutBody(article)) return;
    articles ??= state.articles.slice();
    articles[index] = { ...article, content };
  });
  if (!articles) return state;
  handOnListIds(state.articles, articles);
  return { ...state, articles };
}

/**
 * STATE without the new articles of UNSTORED (a write left them out: the host no longer kept the
 * bodies they came without), rather than holding them unstored: the next refresh of their feeds
 * brings them again. An article BASE holds is stored already and stays.
 */
export function withoutUnstored(state: Snapshot, base: Snapshot, unstored: readonly string[]): Snapshot {
  const stored = new Set(base.articles.map((article) => article.id));
  const gone = new Set(unstored.filter((id) => !stored.has(id)));
  if (gone.size === 0) return state;
  return { ...state, articles: state.articles.filter((article) => !gone.has(article.id)) };
}
