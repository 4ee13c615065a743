// The item texts of the latest fetched feeds, which the host keeps (under the number the answer
// gives as keptTexts) until a committed change set has named them: a change set names a new
// article's body by where its text came instead of carrying it back, since a refresh of thousands
// of articles otherwise made, sent and had the host read every body a second time for its write.
// The page follows what the host keeps: the same bound, and an answer let go of once a committed
// change set named it. A text found here is one the host gave, found by its value, so that an
// article whose text the page cleaned into something else is sent with its own.

import type { FetchedBody } from "../library/persistedChanges";

/** The words the host's refusal of a change set naming a text it no longer keeps begins with. */
export const FETCHED_TEXT_GONE = "a fetched text is no longer kept";

/** How many answers the host keeps at most. */
export const KEPT_ANSWERS = 96;

type Place = Omit<FetchedBody, "articleId">;

export class FetchedTexts {
  private readonly byText = new Map<string, Place>();
  /** The answers noted, oldest first, with their texts. */
  private readonly answers: { readonly answer: number; readonly texts: readonly string[] }[] = [];

  /** The host keeps TEXTS, item by item, as answer ANSWER. */
  note(answer: number, texts: readonly string[]): void {
    this.answers.push({ answer, texts });
    texts.forEach((text, item) => {
      if (text !== "") this.byText.set(text, { answer, item });
    });
    while (this.answers.length > KEPT_ANSWERS) this.drop(this.answers.shift()!);
  }

  /** Where the host keeps TEXT, if it does. */
  placeOf(text: string): Place | undefined {
    return text === "" ? undefined : this.byText.get(text);
  }

  /** A committed change set named these bodies: the host has let go of their answers. */
  forget(named: readonly FetchedBody[]): void {
    if (named.length === 0) return;
    const answers = new Set(named.map((body) => body.answer));
    for (let index = this.answers.length - 1; index >= 0; index -= 1) {
      const noted = this.answers[index]!;
      if (!answers.has(noted.answer)) continue;
      this.answers.splice(index, 1);
      this.drop(noted);
    }
  }

  private drop(noted: { readonly answer: number; readonly texts: readonly string[] }): void {
    for (const text of noted.texts) {
      if (this.byText.get(text)?.answer === noted.answer) this.byText.delete(text);
    }
  }
}
