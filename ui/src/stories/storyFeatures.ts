// The features of articles as story clustering compares them, worked out once per article and
// job: tokens as numbers, their counts, TF-IDF vectors as sorted arrays, the rare words that
// select candidates, and the score of a pair of articles.

import {
  CROSSING_CUE,
  EXCERPT_CHARACTERS,
  KEEP_WORDS,
  cueBit,
  findEventCues,
  firstCharacters,
  markersOf,
  stemWord,
  titleNumbers,
  isWordUnit,
  wordCues,
  wordsOf,
} from "./textFeatures";
import { WrittenWords } from "./writtenWords";
import type { CueSet } from "./textFeatures";
import { timestampOf } from "./storyPlan";
import type { ClusteringArticle } from "./storyPlan";

export const TIME_WINDOW_MS = 1440 * 60 * 1000;
const MAX_KEYS = 24;
const FALLBACK_KEYS = 4;
const EXCHANGE = cueBit("exchange");

/**
 * The tokens of one job as numbers, so that counts and vectors are small arrays. Each word
 * as written is stemmed once per job, and each token's markers are found once.
 */
export class Vocabulary {
  private readonly ids = new Map<string, number>();
  /** The words as written met so far, by number; each number's token and cues alongside. */
  private readonly written = new WrittenWords();
  private readonly wordTokens: number[] = [];
  private readonly wordCues: number[] = [];
  readonly tokens: string[] = [];
  private readonly markers: (readonly number[])[] = [];

  id(token: string): number {
    let id = this.ids.get(token);
    if (id === undefined) {
      id = this.tokens.length;
      this.ids.set(token, id);
      this.tokens.push(token);
      this.markers.push([]);
      this.markers[id] = markersOf(token).map((marker) => this.id(marker));
    }
    return id;
  }

  /**
   * Appends the token ids of a text, as `tokenizeText` gives its tokens, and answers the event
   * cues of its words (see `wordCues`).
   */
  appendTokens(text: string, out: number[]): number {
    const start = out.length;
    let cues = 0;
    let wordStart = -1;
    let hash = WrittenWords.START;
    for (let index = 0; index <= text.length; index += 1) {
      const unit = index < text.length ? text.charCodeAt(index) : -1;
      if (unit >= 0xd800 && unit <= 0xdfff) return this.appendWords(wordsOf(text), out, start);
      if (unit >= 0 && isWordUnit(unit)) {
        if (wordStart < 0) {
          wordStart = index;
          hash = WrittenWords.START;
        }
        hash = WrittenWords.fold(hash, unit);
      } else if (wordStart >= 0) {
        const known = this.wordNumber(text, wordStart, index, hash);
        const id = this.wordTokens[known]!;
        cues |= this.wordCues[known]!;
        if (id >= 0) out.push(id);
        wordStart = -1;
      }
    }
    this.appendMarkers(out, start);
    return cues;
  }

  /** As `appendTokens`, for the words of a text with characters outside the basic plane. */
  private appendWords(words: readonly string[], out: number[], start: number): number {
    out.length = start;
    let cues = 0;
    for (const word of words) {
      const known = this.wordNumber(word, 0, word.length, WrittenWords.hashOf(word, 0, word.length));
      const id = this.wordTokens[known]!;
      cues |= this.wordCues[known]!;
      if (id >= 0) out.push(id);
    }
    this.appendMarkers(out, start);
    return cues;
  }

  private appendMarkers(out: number[], start: number): void {
    const end = out.length;
    for (let at = start; at < end; at += 1) for (const marker of this.markers[out[at]!]!) out.push(marker);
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

/** Distinct token ids with their counts, in first-occurrence order. */
export interface TermCounts {
  readonly ids: readonly number[];
  readonly counts: readonly number[];
}

/** A sparse vector: token ids ascending, their weights alongside, and its squared length. */
export interface SparseVector {
  readonly ids: readonly number[];
  readonly weights: readonly number[];
  readonly squared: number;
}

const EMPTY_VECTOR: SparseVector = { ids: [], weights: [], squared: 0 };

export interface ArticleFeatures {
  readonly article: ClusteringArticle;
  readonly timestamp: number;
  readonly title: TermCounts;
  /** The title's distinct token ids, ascending: its token set. */
  readonly titleSet: readonly number[];
  readonly normalizedTitle: string;
  /** The title tokens followed by those of the excerpt's start. */
  readonly summary: TermCounts;
  readonly cues: CueSet;
  readonly numbers: readonly string[];
  titleVector: SparseVector;
  summaryVector: SparseVector;
  keys: readonly number[];
}

/** Document frequencies of one window, with its size and tokens. */
export interface Corpus {
  readonly size: number;
  readonly tokens: readonly string[];
  /** Each token's length. */
  readonly lengths: Int32Array;
  readonly frequency: Int32Array;
  /** 1 + ln((N + 1) / (df + 1)) of each token. */
  readonly idf: Float64Array;
}

/** Each token id's place in the list being counted, -1 when not in it; grown with the vocabulary. */
export class CountingSpace {
  place = new Int32Array(1024).fill(-1);

  prepare(vocabularySize: number): void {
    if (vocabularySize > this.place.length) {
      this.place = new Int32Array(Math.max(vocabularySize, 2 * this.place.length)).fill(-1);
    }
  }
}

/** Counts the first `length` token ids in first-occurrence order. */
function termCounts(tokens: readonly number[], length: number, space: CountingSpace): TermCounts {
  const { place } = space;
  const ids: number[] = [];
  const counts: number[] = [];
  for (let index = 0; index < length; index += 1) {
    const id = tokens[index]!;
    const at = place[id]!;
    if (at < 0) {
      place[id] = ids.length;
      ids.push(id);
      counts.push(1);
    } else counts[at]! += 1;
  }
  for (const id of ids) place[id] = -1;
  return { ids, counts };
}

/** Everything of an article that needs no other article. */
export function articleFeatures(
  article: ClusteringArticle,
  vocabulary: Vocabulary = new Vocabulary(),
  space: CountingSpace = new CountingSpace(),
): ArticleFeatures {
  const excerpt = firstCharacters(article.excerpt, EXCERPT_CHARACTERS);
  const tokens: number[] = [];
  let cues = vocabulary.appendTokens(article.title, tokens);
  const titleLength = tokens.length;
  cues |= vocabulary.appendTokens(excerpt, tokens);
  // Only a cue that runs from one word into the next needs the whole text searched.
  if ((cues & CROSSING_CUE) !== 0) cues = findEventCues(`${article.title} ${excerpt}`);
  space.prepare(vocabulary.tokens.length);
  const title = termCounts(tokens, titleLength, space);
  const summary = termCounts(tokens, tokens.length, space);
  const titleTokens = tokens.slice(0, titleLength).map((id) => vocabulary.tokens[id]!);
  return {
    article,
    timestamp: timestampOf(article.publishedAt),
    title,
    titleSet: [...title.ids].sort((a, b) => a - b),
    normalizedTitle: titleTokens.join(" "),
    summary,
    cues,
    numbers: [...titleNumbers(article.title)],
    titleVector: EMPTY_VECTOR,
    summaryVector: EMPTY_VECTOR,
    keys: [],
  };
}

export function documentFrequencies(features: readonly ArticleFeatures[], vocabulary: Vocabulary): Corpus {
  const frequency = new Int32Array(vocabulary.tokens.length);
  for (const entry of features) for (const id of entry.summary.ids) frequency[id]! += 1;
  const size = features.length;
  const idf = new Float64Array(frequency.length);
  for (let id = 0; id < frequency.length; id += 1) idf[id] = 1 + Math.log((size + 1) / (frequency[id]! + 1));
  const lengths = Int32Array.from(vocabulary.tokens, (token) => token.length);
  return { size, tokens: vocabulary.tokens, lengths, frequency, idf };
}

/** The TF-IDF vector of a token list: (1 + ln tf) x idf for each distinct token. */
export function tfidfVector(terms: TermCounts, corpus: Corpus): SparseVector {
  const size = terms.ids.length;
  const ids: number[] = new Array<number>(size).fill(0);
  const weights: number[] = new Array<number>(size).fill(0);
  let squared = 0;
  // Insertion by id: the lists are short, and this allocates nothing more.
  for (let at = 0; at < size; at += 1) {
    const id = terms.ids[at]!;
    const weight = (1 + Math.log(terms.counts[at]!)) * corpus.idf[id]!;
    squared += weight * weight;
    let to = at;
    while (to > 0 && ids[to - 1]! > id) {
      ids[to] = ids[to - 1]!;
      weights[to] = weights[to - 1]!;
      to -= 1;
    }
    ids[to] = id;
    weights[to] = weight;
  }
  return { ids, weights, squared };
}

export function cosineSimilarity(a: SparseVector, b: SparseVector): number {
  if (a.ids.length === 0 || b.ids.length === 0) return 0;
  let dot = 0;
  for (let i = 0, j = 0; i < a.ids.length && j < b.ids.length;) {
    const difference = a.ids[i]! - b.ids[j]!;
    if (difference === 0) dot += a.weights[i++]! * b.weights[j++]!;
    else if (difference < 0) i += 1;
    else j += 1;
  }
  return dot / Math.sqrt(a.squared * b.squared);
}

/** The idf of the tokens two ascending id sets share over that of the tokens either has. */
export function weightedOverlap(a: readonly number[], b: readonly number[], corpus: Corpus): number {
  let both = 0;
  let either = 0;
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (j >= b.length || (i < a.length && a[i]! < b[j]!)) either += corpus.idf[a[i++]!]!;
    else if (i >= a.length || b[j]! < a[i]!) either += corpus.idf[b[j++]!]!;
    else {
      const weight = corpus.idf[a[i]!]!;
      both += weight;
      either += weight;
      i += 1;
      j += 1;
    }
  }
  return either === 0 ? 0 : both / either;
}

function sharedCount(a: readonly number[], b: readonly number[]): number {
  let count = 0;
  for (let i = 0, j = 0; i < a.length && j < b.length;) {
    if (a[i] === b[j]) {
      count += 1;
      i += 1;
      j += 1;
    } else if (a[i]! < b[j]!) i += 1;
    else j += 1;
  }
  return count;
}

export function rareLimit(size: number): number {
  return Math.max(12, Math.ceil(0.08 * size));
}

/** Token ids rarest first, then longest first; ties keep their order (the sort is stable). */
function byRarity(ids: number[], corpus: Corpus): number[] {
  const { frequency, lengths } = corpus;
  return ids.sort((a, b) => frequency[a]! - frequency[b]! || lengths[b]! - lengths[a]!);
}

/**
 * The rare words under which an article is listed and through which it finds candidates: the
 * rare title tokens, then the other rare summary tokens, each rarest first; the 4 rarest tokens
 * when none is rare. Tokens are given distinct, in first-occurrence order.
 */
export function candidateKeys(titleIds: readonly number[], summaryIds: readonly number[], corpus: Corpus): number[] {
  const limit = rareLimit(corpus.size);
  const rare = (id: number) => KEEP_WORDS.has(corpus.tokens[id]!) || corpus.frequency[id]! <= limit;
  const keys = byRarity(titleIds.filter(rare), corpus);
  const fromTitle = new Set(keys);
  keys.push(
    ...byRarity(
      summaryIds.filter((id) => rare(id) && !fromTitle.has(id)),
      corpus,
    ),
  );
  // The summary starts with the title, so its distinct tokens are those of both in order.
  if (keys.length === 0) return byRarity([...summaryIds], corpus).slice(0, FALLBACK_KEYS);
  return keys.slice(0, MAX_KEYS);
}

export function completeFeatures(entry: ArticleFeatures, corpus: Corpus): void {
  entry.titleVector = tfidfVector(entry.title, corpus);
  entry.summaryVector = tfidfVector(entry.summary, corpus);
  entry.keys = candidateKeys(entry.title.ids, entry.summary.ids, corpus);
}

/** Computes the features of a window of articles, as `clusterArticles` does. */
export function windowFeatures(articles: readonly ClusteringArticle[]): { features: ArticleFeatures[]; corpus: Corpus } {
  const vocabulary = new Vocabulary();
  const space = new CountingSpace();
  const features = articles.map((article) => articleFeatures(article, vocabulary, space));
  const corpus = documentFrequencies(features, vocabulary);
  for (const entry of features) completeFeatures(entry, corpus);
  return { features, corpus };
}

function sharesAny<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.some((item) => b.includes(item));
}

/** How likely two articles tell one story, from 0 to 1; 0 for articles that must never join. */
export function pairScore(a: ArticleFeatures, b: ArticleFeatures, corpus: Corpus): number {
  if (a.article.feedId === b.article.feedId) return 0;
  const distance = Math.abs(a.timestamp - b.timestamp);
  if (!Number.isFinite(distance) || distance > TIME_WINDOW_MS) return 0;
  if (a.cues !== 0 && b.cues !== 0 && (a.cues & b.cues) === 0) return 0;
  const shared = sharedCount(a.titleSet, b.titleSet);
  const title = cosineSimilarity(a.titleVector, b.titleVector);
  const summary = cosineSimilarity(a.summaryVector, b.summaryVector);
  const cue = (a.cues & b.cues) !== 0;
  if (shared < 2 && title < 0.58 && summary < 0.6 && !(cue && summary >= 0.38)) return 0;
  const overlap = weightedOverlap(a.titleSet, b.titleSet, corpus);
  const closeness = 1 - distance / TIME_WINDOW_MS;
  let value = 0.48 * title + 0.25 * summary + 0.17 * overlap + 0.1 * closeness;
  if (cue) value += 0.11;
  if (shared >= 3) value += 0.08;
  const sharedNumber = sharesAny(a.numbers, b.numbers);
  if (sharedNumber) value += 0.04;
  if (a.normalizedTitle === b.normalizedTitle) value += 0.16;
  if (a.numbers.length > 0 && b.numbers.length > 0 && !sharedNumber) {
    value *= (a.cues & EXCHANGE) !== 0 && (b.cues & EXCHANGE) !== 0 ? 0.62 : 0.82;
  }
  return Math.min(1, value);
}
