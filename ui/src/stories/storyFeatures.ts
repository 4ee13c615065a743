// The features of a window of articles as story clustering compares them, worked out once per
// article and job and kept as parallel typed arrays by window number: the feed and time, the event
// cues and title numbers, the distinct tokens with their counts, the TF-IDF vectors of title and
// summary sorted by token id, and the rare words that select candidates. A job holds a few dozen
// arrays however many articles it reads, so reading 5000 articles leaves little for the garbage
// collector to trace or copy.

import { CROSSING_CUE, EXCERPT_CHARACTERS, findEventCues, firstCharactersEnd, titleNumberMatches } from "./textFeatures";
import { Int32List, float64Of } from "./typedLists";
import { Vocabulary } from "./storyVocabulary";
import { timestampOf } from "./storyPlan";
import type { ClusteringArticle } from "./storyPlan";

export const TIME_WINDOW_MS = 1440 * 60 * 1000;
const MAX_KEYS = 24;
const FALLBACK_KEYS = 4;

const ANY_DIGIT = /[0-9]/;

// 1 + ln(count) for the counts most tokens have, the same values Math.log gives.
const LOG_COUNTS = Float64Array.from({ length: 64 }, (_, count) => 1 + Math.log(count));
const logCount = (count: number): number => (count < 64 ? LOG_COUNTS[count]! : 1 + Math.log(count));

export function rareLimit(size: number): number {
  return Math.max(12, Math.ceil(0.08 * size));
}

/**
 * The features of one window of articles, by window number. Runs of a pool for article i lie
 * between `start[i]` and `start[i + 1]`. Filled in three stages (`readTexts`, `countDocuments`,
 * `weigh`), between which a caller can look at its clock.
 */
export class StoryFeatures {
  readonly size: number;
  readonly articles: readonly ClusteringArticle[];
  readonly timestamps: Float64Array;
  /** Feed numbers: equal numbers, equal `feedId`. */
  readonly feeds: Int32Array;
  feedCount = 0;
  readonly cues: Int32Array;
  readonly vocabulary = new Vocabulary();

  /** The title's tokens in order: equal runs, equal normalised titles. */
  readonly titleStart: Int32Array;
  readonly titleTokens = new Int32List(1 << 14);
  /** The title's numbers as written, as numbers of their own: equal numbers, equal texts. */
  readonly numberStart: Int32Array;
  readonly numbers = new Int32List(1024);
  /**
   * The summary's distinct tokens in first-occurrence order with their counts; the first
   * `titleTerms[i]` of a run are the title's distinct tokens (the summary starts with the title),
   * with their counts in the title alongside.
   */
  readonly termStart: Int32Array;
  readonly titleTerms: Int32Array;
  readonly termIds = new Int32List(1 << 16);
  readonly summaryCounts = new Int32List(1 << 16);
  readonly titleCounts = new Int32List(1 << 16);

  /** Document frequency and 1 + ln((N + 1) / (df + 1)) of each token. */
  frequency = new Int32Array(0);
  idf = new Float64Array(0);

  /**
   * Both vectors of an article in one run: the title vector (its ids are the title's token set)
   * in the first `titleTerms[i]` places, then the summary vector; ids ascending, TF-IDF weights
   * alongside.
   */
  readonly vectorStart: Int32Array;
  vectorIds = new Int32Array(0);
  vectorWeights = new Float64Array(0);
  titleSquared = new Float64Array(0);
  summarySquared = new Float64Array(0);
  readonly keyStart: Int32Array;
  readonly keys = new Int32List(1 << 14);

  constructor(articles: readonly ClusteringArticle[], timestamps?: Float64Array) {
    const size = articles.length;
    this.size = size;
    this.articles = articles;
    this.timestamps = timestamps ?? float64Of(size, (index) => timestampOf(articles[index]!.publishedAt));
    this.feeds = new Int32Array(size);
    this.cues = new Int32Array(size);
    this.titleStart = new Int32Array(size + 1);
    this.numberStart = new Int32Array(size + 1);
    this.termStart = new Int32Array(size + 1);
    this.titleTerms = new Int32Array(size);
    this.keyStart = new Int32Array(size + 1);
    this.vectorStart = new Int32Array(size + 1);
  }

  /** Stage one: everything of each article that needs no other article. */
  readTexts(): void {
    const { vocabulary, titleTokens, termIds, summaryCounts, titleCounts } = this;
    const feedNumbers = new Map<string, number>();
    const numberIds = new Map<string, number>();
    const tokens = new Int32List(1024);
    let place = new Int32Array(1024).fill(-1);
    for (let index = 0; index < this.size; index += 1) {
      const article = this.articles[index]!;
      let feed = feedNumbers.get(article.feedId);
      if (feed === undefined) feedNumbers.set(article.feedId, (feed = feedNumbers.size));
      this.feeds[index] = feed;

      tokens.length = 0;
      let cues = vocabulary.appendTokens(article.title, tokens);
      const titleLength = tokens.length;
      const excerptEnd = firstCharactersEnd(article.excerpt, EXCERPT_CHARACTERS);
      cues |= vocabulary.appendTokens(article.excerpt, tokens, excerptEnd);
      // Only a cue that runs from one word into the next needs the whole text searched.
      if ((cues & CROSSING_CUE) !== 0) cues = findEventCues(`${article.title} ${article.excerpt.slice(0, excerptEnd)}`);
      this.cues[index] = cues;

      const ids = tokens.data;
      titleTokens.reserve(titleLength);
      for (let at = 0; at < titleLength; at += 1) titleTokens.data[titleTokens.length++] = ids[at]!;
      this.titleStart[index + 1] = titleTokens.length;

      if (ANY_DIGIT.test(article.title)) this.readNumbers(article.title, numberIds);
      this.numberStart[index + 1] = this.numbers.length;

      // Distinct tokens in first-occurrence order, counted in the title and in the whole summary.
      if (vocabulary.size > place.length) place = new Int32Array(Math.max(vocabulary.size, 2 * place.length)).fill(-1);
      const base = termIds.length;
      termIds.reserve(tokens.length);
      summaryCounts.reserve(tokens.length);
      titleCounts.reserve(tokens.length);
      const terms = termIds.data;
      const inSummary = summaryCounts.data;
      const inTitle = titleCounts.data;
      let distinct = 0;
      for (let at = 0; at < tokens.length; at += 1) {
        const id = ids[at]!;
        const known = place[id]!;
        if (known < 0) {
          place[id] = distinct;
          terms[base + distinct] = id;
          inSummary[base + distinct] = 1;
          inTitle[base + distinct] = at < titleLength ? 1 : 0;
          distinct += 1;
        } else {
          inSummary[base + known]! += 1;
          if (at < titleLength) inTitle[base + known]! += 1;
        }
        if (at === titleLength - 1) this.titleTerms[index] = distinct;
      }
      for (let at = 0; at < distinct; at += 1) place[terms[base + at]!] = -1;
      termIds.length = summaryCounts.length = titleCounts.length = base + distinct;
      this.termStart[index + 1] = base + distinct;
    }
    this.feedCount = feedNumbers.size;
  }

  private readNumbers(title: string, numberIds: Map<string, number>): void {
    const matches = titleNumberMatches(title);
    if (matches === null) return;
    const { numbers } = this;
    const from = numbers.length;
    for (let at = 0; at < matches.length; at += 1) {
      const written = matches[at]!;
      let id = numberIds.get(written);
      if (id === undefined) numberIds.set(written, (id = numberIds.size));
      let repeated = false;
      for (let seen = from; seen < numbers.length; seen += 1) if (numbers.data[seen] === id) repeated = true;
      if (!repeated) numbers.push(id);
    }
  }

  /** Stage two: the document frequency of each token over the window, and its idf. */
  countDocuments(): void {
    const tokenCount = this.vocabulary.size;
    const frequency = new Int32Array(tokenCount);
    const terms = this.termIds.data;
    for (let at = 0; at < this.termIds.length; at += 1) frequency[terms[at]!]! += 1;
    const idf = new Float64Array(tokenCount);
    for (let id = 0; id < tokenCount; id += 1) idf[id] = 1 + Math.log((this.size + 1) / (frequency[id]! + 1));
    this.frequency = frequency;
    this.idf = idf;
  }

  /** Stage three: the vectors and the candidate keys of each article. */
  weigh(): void {
    for (let index = 0; index < this.size; index += 1) {
      const terms = this.termStart[index + 1]! - this.termStart[index]!;
      this.vectorStart[index + 1] = this.vectorStart[index]! + this.titleTerms[index]! + terms;
    }
    this.vectorIds = new Int32Array(this.vectorStart[this.size]!);
    this.vectorWeights = new Float64Array(this.vectorStart[this.size]!);
    this.titleSquared = new Float64Array(this.size);
    this.summarySquared = new Float64Array(this.size);
    const keys = new KeyPicker(this);
    for (let index = 0; index < this.size; index += 1) {
      const start = this.termStart[index]!;
      const end = this.termStart[index + 1]!;
      const titleEnd = start + this.titleTerms[index]!;
      const vector = this.vectorStart[index]!;
      this.titleSquared[index] = this.weighRun(start, titleEnd, this.titleCounts.data, vector);
      this.summarySquared[index] = this.weighRun(start, end, this.summaryCounts.data, vector + this.titleTerms[index]!);
      keys.pick(start, titleEnd, end);
      this.keyStart[index + 1] = this.keys.length;
    }
  }

  /**
   * Writes the TF-IDF vector of the terms from `start` to `end` into the vector pool at `to`,
   * sorted by id, and answers its squared length (summed in first-occurrence order).
   */
  private weighRun(start: number, end: number, counts: Int32Array, to: number): number {
    const { vectorIds: ids, vectorWeights: weights, idf } = this;
    const terms = this.termIds.data;
    let squared = 0;
    // Insertion by id: most runs are short, and each move is two array writes.
    for (let at = start; at < end; at += 1) {
      const id = terms[at]!;
      const weight = logCount(counts[at]!) * idf[id]!;
      squared += weight * weight;
      let slot = to + (at - start);
      while (slot > to && ids[slot - 1]! > id) {
        ids[slot] = ids[slot - 1]!;
        weights[slot] = weights[slot - 1]!;
        slot -= 1;
      }
      ids[slot] = id;
      weights[slot] = weight;
    }
    return squared;
  }
}

/**
 * Picks an article's candidate keys: its rare title tokens, then its other rare summary tokens,
 * each rarest first (then longest first, then in first-occurrence order); the 4 rarest tokens when
 * none is rare; at most 24. Only the first keys are ever kept, so each list is sorted only as far
 * as it is kept.
 */
class KeyPicker {
  private readonly best = new Int32Array(MAX_KEYS);
  private count = 0;
  private readonly limit: number;

  constructor(private readonly features: StoryFeatures) {
    this.limit = rareLimit(features.size);
  }

  pick(start: number, titleEnd: number, end: number): void {
    const out = this.features.keys;
    const before = out.length;
    this.count = 0;
    for (let at = start; at < titleEnd; at += 1) this.offerIfRare(at, MAX_KEYS);
    const fromTitle = this.count;
    this.flush(out);
    // The rest of the summary's run holds exactly the tokens the title lacks.
    if (fromTitle < MAX_KEYS) {
      this.count = 0;
      for (let at = titleEnd; at < end; at += 1) this.offerIfRare(at, MAX_KEYS - fromTitle);
      this.flush(out);
    }
    if (out.length > before) return;
    this.count = 0;
    for (let at = start; at < end; at += 1) this.offer(this.features.termIds.data[at]!, FALLBACK_KEYS);
    this.flush(out);
  }

  private offerIfRare(at: number, room: number): void {
    const { features } = this;
    const id = features.termIds.data[at]!;
    if (features.vocabulary.kept.data[id] === 1 || features.frequency[id]! <= this.limit) this.offer(id, room);
  }

  /** Whether token `id` comes before token `other`: rarer, or as rare and longer. */
  private beats(id: number, other: number): boolean {
    const frequency = this.features.frequency;
    const difference = frequency[id]! - frequency[other]!;
    if (difference !== 0) return difference < 0;
    const lengths = this.features.vocabulary.lengths.data;
    return lengths[id]! > lengths[other]!;
  }

  /** Places a token among the best so far, after those it does not beat; keeps at most `room`. */
  private offer(id: number, room: number): void {
    const { best } = this;
    if (this.count === room && !this.beats(id, best[room - 1]!)) return;
    let slot = this.count < room ? this.count++ : room - 1;
    while (slot > 0 && this.beats(id, best[slot - 1]!)) {
      best[slot] = best[slot - 1]!;
      slot -= 1;
    }
    best[slot] = id;
  }

  private flush(out: Int32List): void {
    for (let at = 0; at < this.count; at += 1) out.push(this.best[at]!);
  }
}

/** Computes the features of a window of articles, as `clusterArticles` does. */
export function windowFeatures(articles: readonly ClusteringArticle[]): StoryFeatures {
  const features = new StoryFeatures(articles);
  features.readTexts();
  features.countDocuments();
  features.weigh();
  return features;
}

/** The article's candidate keys, for tests and checks. */
export function candidateKeysOf(features: StoryFeatures, index: number): number[] {
  return Array.from(features.keys.data.subarray(features.keyStart[index], features.keyStart[index + 1]));
}
