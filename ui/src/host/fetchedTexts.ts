// The items of the latest fetched feeds, whose texts the host keeps (under the number the answer
// gives as keptTexts) until a committed change set has named them: a change set names a new
// article by the answer and item it came in instead of carrying its texts back, since a refresh
// of thousands of articles otherwise made, sent and had the host read every row and body a second
// time for its write. The page follows what the host keeps: the same bound, and an answer let go
// of once a committed change set named it. An item is found by its text, so that only an article
// whose texts are still the item's is named; one the page cleaned into others is sent whole.

import type { FeedItem } from "../library/records";
import type { FetchedArticle, KeptItem, PersistedChanges, WireChanges } from "../library/persistedChanges";
import { wireChanges } from "../library/persistedChanges";
import { rejectionText } from "./pageSchemeCall";

/** The words the host's refusal of a change set naming a text it no longer keeps begins with. */
export const FETCHED_TEXT_GONE = "a fetched text is no longer kept";

/** How many answers the host keeps at most. */
export const KEPT_ANSWERS = 48;

interface Noted {
  readonly answer: number;
  readonly items: readonly FeedItem[];
}

export class FetchedTexts {
  private readonly byContent = new Map<string, KeptItem>();
  /** The answers noted, oldest first. */
  private readonly answers: Noted[] = [];

  /** The host keeps the texts of ITEMS as answer ANSWER. */
  note(answer: number, items: readonly FeedItem[]): void {
    this.answers.push({ answer, items });
    items.forEach((fetched, item) => {
      if (fetched.content !== "") this.byContent.set(fetched.content, { answer, item, fetched });
    });
    while (this.answers.length > KEPT_ANSWERS) this.drop(this.answers.shift()!);
  }

  /** The kept item whose body is CONTENT, if there is one. */
  itemOf(content: string): KeptItem | undefined {
    return content === "" ? undefined : this.byContent.get(content);
  }

  /**
   * Sends CHANGES through SEND with the articles whose texts the host keeps named, and lets go of
   * what a committed change set named.
   */
  async send(changes: PersistedChanges, send: (wire: WireChanges) => Promise<unknown>): Promise<void> {
    const wire = wireChanges(changes, (content) => this.itemOf(content));
    try {
      await send(wire);
    } catch (error) {
      if (wire.fetchedArticles.length === 0 || !rejectionText(error).includes(FETCHED_TEXT_GONE)) throw error;
      // The host let go of an item the change set named (a bound, or an earlier write named it):
      // nothing was written, and the change set goes again with every text it holds.
      this.forget(wire.fetchedArticles);
      await send(wireChanges(changes));
      return;
    }
    this.forget(wire.fetchedArticles);
  }

  /** A committed change set named these articles: the host has let go of their answers. */
  forget(named: readonly FetchedArticle[]): void {
    if (named.length === 0) return;
    const answers = new Set(named.map((article) => article.answer));
    for (let index = this.answers.length - 1; index >= 0; index -= 1) {
      const noted = this.answers[index]!;
      if (!answers.has(noted.answer)) continue;
      this.answers.splice(index, 1);
      this.drop(noted);
    }
  }

  private drop(noted: Noted): void {
    for (const item of noted.items) {
      if (this.byContent.get(item.content)?.answer === noted.answer) this.byContent.delete(item.content);
    }
  }
}
