// The items of the latest fetched feeds, whose texts the host keeps (under the number the answer
// gives as keptTexts) until a committed change set has named them: a change set names a new
// article by the answer and item it came in instead of carrying its texts back, since a refresh
// of thousands of articles otherwise made, sent and had the host read every row and body a second
// time for its write. The page follows what the host keeps: the same bounds, and an answer let go
// of once a committed change set named it. An item is found by its text, so that only an article
// whose texts are still the item's is named; one the page cleaned into others is sent whole.
//
// A refresh's answers leave the bodies out (the host keeps them cleaned as the page would have):
// their items are found by the article each becomes, and an article holding no body is named for
// its body even when the page cleaned its row into other texts (the row then goes with it). The
// page holds no body to send in their place: should the host have let go of one all the same (past
// its bound), the article is left out of the write, and the next refresh brings it again.

import type { Article, FeedFetchResult, FeedItem } from "../library/records";
import type { FetchedArticle, KeptItem, PersistedChanges, WireChanges } from "../library/persistedChanges";
import { wireChanges } from "../library/persistedChanges";
import { rejectionText } from "./pageSchemeCall";

/** The words the host's refusal of a change set naming a text it no longer keeps begins with. */
export const FETCHED_TEXT_GONE = "a fetched text is no longer kept";

/** How many answers the host keeps at most, of those with their bodies and of those without. */
export const KEPT_ANSWERS = 48;
export const KEPT_LEFT_OUT_ANSWERS = 1024;

interface Noted {
  readonly answer: number;
  readonly items: readonly FeedItem[];
  /** The articles the items became, when the answer left their bodies out. */
  readonly articleIds?: readonly string[];
}

/** Sends the host a command about what it keeps (load_fetched_bodies, release_fetched_texts). */
export type KeptTextsCommand = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export class FetchedTexts {
  constructor(private readonly invoke: KeptTextsCommand = async () => null) {}

  private readonly byContent = new Map<string, KeptItem>();
  private readonly byArticle = new Map<string, KeptItem>();
  /** The answers noted, oldest first: with their bodies, and without. */
  private readonly answers: Noted[] = [];
  private readonly leftOutAnswers: Noted[] = [];

  /** Notes what the host keeps of RESULT; fetched for feed REFRESHED_FEED_ID, it came without bodies. */
  noted(result: FeedFetchResult, refreshedFeedId: string | undefined): FeedFetchResult {
    if (typeof result.keptTexts !== "number") return result;
    if (refreshedFeedId === undefined) {
      this.note(result.keptTexts, result.items);
      return result;
    }
    this.noteLeftOut(result.keptTexts, refreshedFeedId, result.items);
    return { ...result, bodiesLeftOut: true };
  }

  /** The host keeps the texts of ITEMS as answer ANSWER. */
  note(answer: number, items: readonly FeedItem[]): void {
    this.answers.push({ answer, items });
    items.forEach((fetched, item) => {
      if (fetched.content !== "") this.byContent.set(fetched.content, { answer, item, fetched });
    });
    while (this.answers.length > KEPT_ANSWERS) this.drop(this.answers.shift()!);
  }

  /** The host keeps the texts of ITEMS of feed FEED_ID as answer ANSWER, and their bodies, left out. */
  noteLeftOut(answer: number, feedId: string, items: readonly FeedItem[]): void {
    const articleIds = items.map((item) => `${feedId}:${item.id}`);
    this.leftOutAnswers.push({ answer, items, articleIds });
    items.forEach((item, index) => {
      const fetched = { ...item, content: "" };
      this.byArticle.set(articleIds[index]!, { answer, item: index, fetched });
    });
    while (this.leftOutAnswers.length > KEPT_LEFT_OUT_ANSWERS) this.drop(this.leftOutAnswers.shift()!);
  }

  /** The kept item whose body is CONTENT, if there is one. */
  itemOf(content: string): KeptItem | undefined {
    return content === "" ? undefined : this.byContent.get(content);
  }

  /** The body ARTICLE_ID came without, while the host keeps it (it is not stored yet). */
  async keptBody(articleId: string): Promise<string | null> {
    return (await this.bodiesOf([articleId])).get(articleId) ?? null;
  }

  /** The bodies ARTICLE_IDS came without, as the host keeps them; one it let go of is not among them. */
  async bodiesOf(articleIds: readonly string[]): Promise<ReadonlyMap<string, string>> {
    const found = new Map<string, string>();
    const kept = articleIds.flatMap((id) => {
      const item = this.byArticle.get(id);
      return item ? [{ id, answer: item.answer, item: item.item }] : [];
    });
    if (kept.length === 0) return found;
    const bodies = await this.invoke("load_fetched_bodies", {
      answers: kept.map((place) => place.answer),
      items: kept.map((place) => place.item),
    });
    kept.forEach((place, index) => {
      // The host answers null where it no longer keeps a body.
      const body = Array.isArray(bodies) ? (bodies[index] as unknown) : null;
      if (typeof body === "string") found.set(place.id, body);
    });
    return found;
  }

  /** The kept item of ARTICLE: by its body, or by the article when it came without one. */
  private keptOf(article: Article): KeptItem | undefined {
    if (article.content !== "") return this.itemOf(article.content);
    return this.byArticle.get(article.id);
  }

  /**
   * Sends CHANGES through SEND with the articles whose texts the host keeps named, and lets go of
   * what a committed change set named. Answers the ids of the articles left out of the write: the
   * host no longer kept the bodies they came without.
   */
  async send(changes: PersistedChanges, send: (wire: WireChanges) => Promise<unknown>): Promise<readonly string[]> {
    const wire = wireChanges(changes, (article) => this.keptOf(article));
    try {
      await send(wire);
    } catch (error) {
      if (wire.fetchedArticles.length === 0 || !rejectionText(error).includes(FETCHED_TEXT_GONE)) throw error;
      // The host let go of an item the change set named (a bound, or an earlier write named it):
      // nothing was written, and the change set goes again with every text it holds, and the
      // bodies left out that the host still keeps.
      const { resent, unstored } = await this.withLeftOutBodies(changes);
      this.forget(wire.fetchedArticles);
      await send(wireChanges(resent));
      return unstored;
    }
    this.forget(wire.fetchedArticles);
    return [];
  }

  /** CHANGES with the bodies that articles came without filled in, and without those the host let go of. */
  private async withLeftOutBodies(changes: PersistedChanges): Promise<{ resent: PersistedChanges; unstored: readonly string[] }> {
    const bodiless = changes.upsertArticleBodies.filter(
      (body) => body.content === "" && body.readerHtml === "" && this.byArticle.has(body.articleId),
    );
    if (bodiless.length === 0) return { resent: changes, unstored: [] };
    const filled = await this.bodiesOf(bodiless.map((body) => body.articleId));
    const unstored = new Set(bodiless.map((body) => body.articleId).filter((id) => !filled.has(id)));
    const resent: PersistedChanges = {
      ...changes,
      upsertArticles: changes.upsertArticles.filter((article) => !unstored.has(article.id)),
      upsertArticleBodies: changes.upsertArticleBodies
        .filter((body) => !unstored.has(body.articleId))
        .map((body) => {
          const content = filled.get(body.articleId);
          return content === undefined ? body : { ...body, content };
        }),
    };
    return { resent, unstored: [...unstored] };
  }

  /** A committed change set named these articles: the host has let go of their answers. */
  forget(named: readonly FetchedArticle[]): void {
    if (named.length === 0) return;
    this.forgetAnswers(new Set(named.map((article) => article.answer)));
  }

  /** The host may let go of ANSWERS: no change set will name them. */
  async release(answers: readonly number[]): Promise<void> {
    if (answers.length === 0) return;
    this.forgetAnswers(new Set(answers));
    await this.invoke("release_fetched_texts", { answers });
  }

  private forgetAnswers(answers: ReadonlySet<number>): void {
    for (const list of [this.answers, this.leftOutAnswers]) {
      for (let index = list.length - 1; index >= 0; index -= 1) {
        const noted = list[index]!;
        if (!answers.has(noted.answer)) continue;
        list.splice(index, 1);
        this.drop(noted);
      }
    }
  }

  private drop(noted: Noted): void {
    if (noted.articleIds) {
      for (const id of noted.articleIds) {
        if (this.byArticle.get(id)?.answer === noted.answer) this.byArticle.delete(id);
      }
      return;
    }
    for (const item of noted.items) {
      if (this.byContent.get(item.content)?.answer === noted.answer) this.byContent.delete(item.content);
    }
  }
}
