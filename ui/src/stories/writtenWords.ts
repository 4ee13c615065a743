// Words as written, numbered in the order they are first met, looked up straight from the text
// they stand in: a job meets the same words thousands of times, and cutting each out of its text
// only to look it up in a map cost more than the rest of reading the text.

import { FNV_OFFSET, fnvFold } from "./fnv1a";

export class WrittenWords {
  private words: (string | undefined)[] = new Array<string | undefined>(1 << 12).fill(undefined);
  private hashes = new Int32Array(1 << 12);
  private numbers = new Int32Array(1 << 12);
  private count = 0;

  /** The hash by which `numberOf` finds a word: fold each of its UTF-16 units into it. */
  static readonly START = FNV_OFFSET;
  static fold(hash: number, unit: number): number {
    return fnvFold(hash, unit);
  }

  static hashOf(text: string, from: number, to: number): number {
    let hash = WrittenWords.START;
    for (let index = from; index < to; index += 1) hash = fnvFold(hash, text.charCodeAt(index));
    return hash;
  }

  /** The number of the word `text.slice(from, to)` with the given hash; -1 when not met yet. */
  numberOf(text: string, from: number, to: number, hash: number): number {
    const mask = this.words.length - 1;
    const length = to - from;
    for (let slot = hash & mask; ; slot = (slot + 1) & mask) {
      const word = this.words[slot];
      if (word === undefined) return -1;
      if (this.hashes[slot] === (hash | 0) && word.length === length && text.startsWith(word, from)) {
        return this.numbers[slot]!;
      }
    }
  }

  /** Numbers a word not met yet with the next number and answers it. */
  add(word: string, hash: number): number {
    if (2 * (this.count + 1) > this.words.length) this.grow();
    const number = this.count;
    this.place(word, hash, number);
    this.count += 1;
    return number;
  }

  private place(word: string, hash: number, number: number): void {
    const mask = this.words.length - 1;
    let slot = hash & mask;
    while (this.words[slot] !== undefined) slot = (slot + 1) & mask;
    this.words[slot] = word;
    this.hashes[slot] = hash;
    this.numbers[slot] = number;
  }

  private grow(): void {
    const { words, hashes, numbers } = this;
    this.words = new Array<string | undefined>(2 * words.length).fill(undefined);
    this.hashes = new Int32Array(2 * words.length);
    this.numbers = new Int32Array(2 * words.length);
    for (let slot = 0; slot < words.length; slot += 1) {
      const word = words[slot];
      if (word !== undefined) this.place(word, hashes[slot]!, numbers[slot]!);
    }
  }
}
