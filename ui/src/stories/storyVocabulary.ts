// The tokens of one clustering job as numbers, so that counts, vectors and the candidate index are
// flat arrays of integers. Each word as written is stemmed once per job, and each token's topic
// markers, length and keep-list standing are worked out once, when it is first met.

import { KEEP_WORDS, isWordUnit, markersOf, stemWord, wordCues, wordsOf } from "./textFeatures";
import { Int32List } from "./typedLists";
import { WrittenWords } from "./writtenWords";

const NO_MARKERS: readonly number[] = [];

export class Vocabulary {
  private readonly ids = new Map<string, number>();
  /** The words as written met so far, by number; each number's token and cues alongside. */
  private readonly written = new WrittenWords();
  private readonly wordTokens = new Int32List(4096);
  private readonly wordCues = new Int32List(4096);
  readonly tokens: string[] = [];
  /** Each token's length in UTF-16 units. */
  readonly lengths = new Int32List(4096);
  /** 1 for a keep-list token, which always counts as rare. */
  readonly kept = new Int32List(4096);
  private readonly markers: (readonly number[])[] = [];

  get size(): number {
    return this.tokens.length;
  }

  id(token: string): number {
    let id = this.ids.get(token);
    if (id === undefined) {
      id = this.tokens.length;
      this.ids.set(token, id);
      this.tokens.push(token);
      this.lengths.push(token.length);
      this.kept.push(KEEP_WORDS.has(token) ? 1 : 0);
      this.markers.push(NO_MARKERS);
      const markers = markersOf(token);
      if (markers.length > 0) this.markers[id] = markers.map((marker) => this.id(marker));
    }
    return id;
  }

  /**
   * Appends the token ids of `text.slice(0, end)`, as `tokenizeText` gives its tokens, and answers
   * the event cues of its words (see `wordCues`).
   */
  appendTokens(text: string, out: Int32List, end: number = text.length): number {
    const start = out.length;
    let cues = 0;
    for (let index = 0; index < end;) {
      let unit = text.charCodeAt(index);
      if (!isWordUnit(unit)) {
        if (unit >= 0xd800 && unit <= 0xdfff) return this.appendWords(wordsOf(text.slice(0, end)), out, start);
        index += 1;
        continue;
      }
      // A surrogate half is no word unit, so a word ends before one and the check above sees it.
      const wordStart = index;
      let hash = WrittenWords.START;
      do {
        hash = WrittenWords.fold(hash, unit);
        index += 1;
        unit = index < end ? text.charCodeAt(index) : -1;
      } while (unit >= 0 && isWordUnit(unit));
      const known = this.wordNumber(text, wordStart, index, hash);
      const id = this.wordTokens.data[known]!;
      cues |= this.wordCues.data[known]!;
      if (id >= 0) out.push(id);
    }
    this.appendMarkers(out, start);
    return cues;
  }

  /** As `appendTokens`, for the words of a text with characters outside the basic plane. */
  private appendWords(words: readonly string[], out: Int32List, start: number): number {
    out.length = start;
    let cues = 0;
    for (const word of words) {
      const known = this.wordNumber(word, 0, word.length, WrittenWords.hashOf(word, 0, word.length));
      const id = this.wordTokens.data[known]!;
      cues |= this.wordCues.data[known]!;
      if (id >= 0) out.push(id);
    }
    this.appendMarkers(out, start);
    return cues;
  }

  private appendMarkers(out: Int32List, start: number): void {
    const end = out.length;
    for (let at = start; at < end; at += 1) {
      const markers = this.markers[out.data[at]!]!;
      if (markers !== NO_MARKERS) for (const marker of markers) out.push(marker);
    }
  }

  /** The number of a word as written, stemmed and numbered when first met. */
  private wordNumber(text: string, from: number, to: number, hash: number): number {
    const known = this.written.numberOf(text, from, to, hash);
    if (known >= 0) return known;
    const word = text.slice(from, to);
    const stem = stemWord(word);
    this.wordTokens.push(stem === "" ? -1 : this.id(stem));
    this.wordCues.push(wordCues(word));
    return this.written.add(word, hash);
  }
}
