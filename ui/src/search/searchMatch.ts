// The search box's test: the text must occur in the article's loaded texts or its feed's name.

import type { Article, Feed, Locale, Snapshot } from "../library/records";
import type { Clock } from "../clock/clock";

export function normalizedQuery(text: string, locale: Locale): string {
  return lowerCase(text.trim(), locale);
}

/**
 * The lower case of a text in the page's locale. Neither Russian nor English has case mappings of
 * its own (only Lithuanian, Turkish and Azeri do), so the language-neutral lower-casing gives the
 * very text that lower-casing with the locale's tag gives, in well under half its time over a big
 * library.
 */
function lowerCase(text: string, _locale: Locale): string {
  return text.toLowerCase();
}

export function searchMatches(
  article: Pick<Article, "title" | "excerpt" | "content">,
  feed: Pick<Feed, "name"> | undefined,
  text: string,
  locale: Locale,
): boolean {
  const query = normalizedQuery(text, locale);
  if (query === "") return true;
  return matchesQuery(article, feed, query, locale);
}

// Records are replaced whenever they change, so a lower-cased text can be kept per record; a big
// library is then lower-cased once, not on every key press.
const lowered: Record<Locale, WeakMap<object, string>> = { ru: new WeakMap(), en: new WeakMap() };

function lowerOf(record: object, text: () => string, locale: Locale): string {
  const cache = lowered[locale];
  let value = cache.get(record);
  if (value === undefined) cache.set(record, (value = lowerCase(text(), locale)));
  return value;
}

function articleText(article: Pick<Article, "title" | "excerpt" | "content">, locale: Locale): string {
  return lowerOf(article, () => `${article.title} ${article.excerpt} ${article.content}`, locale);
}

function feedText(feed: Pick<Feed, "name">, locale: Locale): string {
  return lowerOf(feed, () => feed.name, locale);
}

// The lower-cased texts of a library's article list by position, so that a search over the whole
// list reads each text from an array instead of looking every record up in the table above.
// Kept with the list record, which is replaced whenever an article changes; the texts themselves
// are shared with the table, so a new list costs one pointer per article, not one text.
const listTexts: Record<Locale, WeakMap<readonly object[], string[]>> = { ru: new WeakMap(), en: new WeakMap() };

/** The lower-cased text of each article of a library's list, in list order; made once per list. */
export function searchTexts(
  articles: readonly Pick<Article, "title" | "excerpt" | "content">[],
  locale: Locale,
): readonly string[] {
  const cache = listTexts[locale];
  let texts = cache.get(articles);
  if (texts === undefined || texts.length < articles.length) {
    texts ??= [];
    for (let index = texts.length; index < articles.length; index += 1) texts.push(articleText(articles[index]!, locale));
    cache.set(articles, texts);
  }
  return texts;
}

// Words: the runs of word units (letters, digits and marks, and either half of a character
// beyond the basic plane) of a lower-cased text. A query made of word units alone occurs in a text
// exactly where it occurs inside one of the text's words (a run holds every unit of the query, or
// the query would hold a unit between runs), so it is found by testing the library's distinct
// words once and each article's list of word numbers after, instead of the whole of every text.
const WORD_UNIT = /[\p{L}\p{N}\p{M}]/u;
// What each UTF-16 unit is, found once: 0 not yet asked, 1 a word unit, 2 not.
const unitKinds = new Uint8Array(65536);

function isWordUnit(code: number): boolean {
  let kind = unitKinds[code]!;
  if (kind === 0) {
    kind = (code >= 0xd800 && code <= 0xdfff) || WORD_UNIT.test(String.fromCharCode(code)) ? 1 : 2;
    unitKinds[code] = kind;
  }
  return kind === 1;
}

function wordUnitsOnly(query: string): boolean {
  for (let index = 0; index < query.length; index += 1) if (!isWordUnit(query.charCodeAt(index))) return false;
  return query.length > 0;
}

/**
 * The distinct words met in one locale's lower-cased texts, each numbered once, for the page's
 * life. The texts are read unit by unit and each word is looked up by its hash in a table of its
 * own, so that a library's millions of words cost no string each: only a new word is copied out.
 */
class Vocabulary {
  private readonly words: string[] = [];
  private hashes = new Int32Array(1024);
  private table = new Int32Array(4096).fill(-1);
  private seen = new Int32Array(1024);
  private pass = 0;
  private last: { readonly query: string; readonly count: number; readonly found: readonly number[] } | null = null;

  /** The numbers of the distinct words of TEXT, in their order of first appearance, as LIST's next position's words. */
  addWordsOf(text: string, list: ListWords): void {
    // Two words have at least one other unit between them, so a text has at most one word per two
    // units: the room for all of them is made once.
    const found = list.room(Math.ceil(text.length / 2));
    let at = list.end;
    const from = at;
    this.pass += 1;
    for (let unit = 0; unit < text.length;) {
      if (!isWordUnit(text.charCodeAt(unit))) {
        unit += 1;
        continue;
      }
      const start = unit;
      let hash = 0x811c9dc5 | 0;
      for (; unit < text.length; unit += 1) {
        const code = text.charCodeAt(unit);
        if (!isWordUnit(code)) break;
        hash = Math.imul(hash ^ code, 16777619);
      }
      const number = this.numberOf(text, start, unit, hash);
      if (this.seen[number] !== this.pass) {
        this.seen[number] = this.pass;
        found[at++] = number;
      }
    }
    list.close(at - from);
  }

  private numberOf(text: string, start: number, end: number, hash: number): number {
    const mask = this.table.length - 1;
    let slot = hash & mask;
    for (let number = this.table[slot]!; number !== -1; number = this.table[slot]!) {
      const word = this.words[number]!;
      if (this.hashes[number] === hash && word.length === end - start && text.startsWith(word, start)) return number;
      slot = (slot + 1) & mask;
    }
    const number = this.words.length;
    // A copy, so that the word does not keep the whole text it was cut from.
    this.words.push(Array.from(text.slice(start, end)).join(""));
    if (number >= this.hashes.length) {
      this.hashes = grown(this.hashes);
      this.seen = grown(this.seen);
    }
    this.hashes[number] = hash;
    this.table[slot] = number;
    if (this.words.length * 2 > this.table.length) this.rehash();
    return number;
  }

  private rehash(): void {
    const table = new Int32Array(this.table.length * 2).fill(-1);
    const mask = table.length - 1;
    for (let number = 0; number < this.words.length; number += 1) {
      let slot = this.hashes[number]! & mask;
      while (table[slot] !== -1) slot = (slot + 1) & mask;
      table[slot] = number;
    }
    this.table = table;
  }

  /** How many distinct words have been met so far; every word met has a number below it. */
  get size(): number {
    return this.words.length;
  }

  /**
   * The numbers of the words that hold QUERY, and 1 at each of them. Words that hold it hold every
   * shorter query it holds, so that while a word is typed each letter tests only the words the
   * letters before found.
   */
  holding(query: string): { readonly found: readonly number[]; readonly marks: Uint8Array } {
    const last = this.last;
    const count = this.words.length;
    const found: number[] = [];
    const test = (number: number) => {
      if (this.words[number]!.includes(query)) found.push(number);
    };
    if (last && query.includes(last.query)) {
      for (const number of last.found) test(number);
      for (let number = last.count; number < count; number += 1) test(number);
    } else {
      for (let number = 0; number < count; number += 1) test(number);
    }
    this.last = { query, count, found };
    const marks = new Uint8Array(count);
    for (const number of found) marks[number] = 1;
    return { found, marks };
  }
}

function grown(array: Int32Array<ArrayBuffer>): Int32Array<ArrayBuffer> {
  const larger = new Int32Array(array.length * 2);
  larger.set(array);
  return larger;
}

const vocabularies: Record<Locale, Vocabulary> = { ru: new Vocabulary(), en: new Vocabulary() };

/**
 * The word numbers of a list's articles by position, all in one array: those of position P are
 * `numbers[starts[P]]` up to `numbers[starts[P + 1]]`. One array for a whole library rather than
 * one per article, which the page's collector would visit for as long as the library is held.
 * Positions get their words in order, from the first.
 */
class ListWords {
  readonly starts: Int32Array;
  numbers = new Int32Array(1024);
  /** How many positions, from the first, have their words. */
  length = 0;

  constructor(readonly articles: readonly object[]) {
    this.starts = new Int32Array(articles.length + 1);
  }

  /** Where the next position's words begin in `numbers`. */
  get end(): number {
    return this.starts[this.length]!;
  }

  /** `numbers`, with room for COUNT more after the words so far. */
  room(count: number): Int32Array {
    const needed = this.end + count;
    if (needed > this.numbers.length) {
      const larger = new Int32Array(Math.max(needed, 2 * this.numbers.length));
      larger.set(this.numbers.subarray(0, this.end));
      this.numbers = larger;
    }
    return this.numbers;
  }

  /** The next position's words are the COUNT numbers put after the words so far. */
  close(count: number): void {
    this.starts[this.length + 1] = this.end + count;
    this.length += 1;
    // Whole: the room the array grew by for the last words goes with it.
    if (this.length === this.articles.length && this.numbers.length > this.end) this.numbers = this.numbers.slice(0, this.end);
  }

  /** The next position's words are those of position PLACE of EARLIER. */
  copy(earlier: ListWords, place: number): void {
    const from = earlier.starts[place]!;
    const count = earlier.starts[place + 1]! - from;
    const numbers = this.room(count);
    const end = this.end;
    for (let index = 0; index < count; index += 1) numbers[end + index] = earlier.numbers[from + index]!;
    this.close(count);
  }
}

// The words of a library's list, kept with the list record, which is replaced whenever an article
// changes, as its texts are.
const listWords: Record<Locale, WeakMap<readonly object[], ListWords>> = { ru: new WeakMap(), en: new WeakMap() };
// Where each record's words were last put: its position in one of the lists most recently given
// words, so that a new list (an article changed, a few added) takes the others' words from there
// instead of reading their texts again. A place is trusted only where that list holds the very
// record at it: a record's text never changes, nor then its words.
const wordPlaces: Record<Locale, WeakMap<object, number>> = { ru: new WeakMap(), en: new WeakMap() };
const RECENT_WORD_LISTS = 3;
const recentWordLists: Record<Locale, ListWords[]> = { ru: [], en: [] };

/** LIST, about to get words, becomes the most recent of the lists whose places are trusted. */
function listGettingWords(list: ListWords, locale: Locale): void {
  const recent = recentWordLists[locale];
  if (recent[0] === list) return;
  recentWordLists[locale] = [list, ...recent.filter((other) => other !== list)].slice(0, RECENT_WORD_LISTS);
}

/** Gives the next position of LIST (a recent list) its article's words, TEXT being its text. */
function addWords(list: ListWords, text: string, locale: Locale): void {
  const position = list.length;
  const record = list.articles[position]!;
  const place = wordPlaces[locale].get(record);
  let earlier: ListWords | undefined;
  if (place !== undefined) {
    for (const other of recentWordLists[locale]) {
      if (other !== list && place < other.length && other.articles[place] === record) {
        earlier = other;
        break;
      }
    }
  }
  if (earlier) list.copy(earlier, place!);
  else vocabularies[locale].addWordsOf(text, list);
  wordPlaces[locale].set(record, position);
}

/**
 * The other way round from a list's words: for each word, the positions of the list's articles
 * that hold it, ascending (the positions of word N are `positions[starts[N]]` up to
 * `positions[starts[N + 1]]`). A query that few words hold then marks its articles from those
 * words alone, in the time its matches take rather than the time of going over every article's
 * words. Made once per list, after its words; it covers the words numbered below `words`, which
 * are every word of the list.
 */
interface Postings {
  readonly words: number;
  readonly starts: Int32Array;
  readonly positions: Int32Array;
}

const listPostings: Record<Locale, WeakMap<readonly object[], Postings>> = { ru: new WeakMap(), en: new WeakMap() };

/** The postings of a list whose words are all known, made a few hundred articles at a time. */
class PostingsMaker {
  private readonly words: number;
  private readonly starts: Int32Array;
  private positions: Int32Array | null = null;
  private filled: Int32Array | null = null;
  private at = 0;

  /** LIST: the words of each article of the list, all of them; every number below WORDS. */
  constructor(
    private readonly list: ListWords,
    words: number,
  ) {
    this.words = words;
    this.starts = new Int32Array(words + 1);
  }

  /** Goes on until done (answering the postings) or until `stop` says so every 64 articles. */
  run(stop: () => boolean): Postings | null {
    const { list, starts } = this;
    const { numbers, starts: from } = list;
    const length = list.articles.length;
    // First the number of articles that hold each word, then each word's positions in its place.
    while (this.positions === null) {
      if (this.at === length) {
        for (let number = 0; number < this.words; number += 1) starts[number + 1] = starts[number + 1]! + starts[number]!;
        this.positions = new Int32Array(starts[this.words]!);
        this.filled = starts.slice(0, this.words);
        this.at = 0;
        break;
      }
      const position = this.at++;
      for (let index = from[position]!; index < from[position + 1]!; index += 1)
        starts[numbers[index]! + 1] = starts[numbers[index]! + 1]! + 1;
      if ((this.at & 63) === 0 && stop()) return null;
    }
    const positions = this.positions;
    const filled = this.filled!;
    while (this.at < length) {
      const position = this.at++;
      for (let index = from[position]!; index < from[position + 1]!; index += 1) positions[filled[numbers[index]!]!++] = position;
      if ((this.at & 63) === 0 && stop()) return null;
    }
    return { words: this.words, starts, positions };
  }
}

/**
 * The test of an already normalised, non-empty query for the articles of a library's list, by
 * their position in it, with the library's FEEDS: the same answer as `queryMatcher` over their
 * texts and feeds. A query of word units alone is answered from the words of the articles made
 * ready ahead (the rest are tested by their text), and only asks for an article's feed when some
 * feed's name holds the query; any other query, by the texts.
 */
export function listMatcher(
  articles: readonly Pick<Article, "title" | "excerpt" | "content" | "feedId">[],
  feeds: readonly Pick<Feed, "id" | "name">[],
  query: string,
  locale: Locale,
): (position: number) => boolean {
  const texts = searchTexts(articles, locale);
  const matches = queryMatcher(query, locale);
  const byId = new Map(feeds.map((feed) => [feed.id, feed]));
  const words = wordUnitsOnly(query) ? listWords[locale].get(articles) : undefined;
  if (!words) return (position) => matches(texts[position]!, byId.get(articles[position]!.feedId));
  // Without a space, the query can stand only in the text or wholly in the feed's name.
  const named = new Set<string>();
  for (const [id, feed] of byId) if (feedText(feed, locale).includes(query)) named.add(id);
  const inName = (position: number) => named.size > 0 && named.has(articles[position]!.feedId);
  const { found, marks: holding } = vocabularies[locale].holding(query);
  const inList = markedFromPostings(listPostings[locale].get(articles), found, articles.length);
  if (inList) return (position) => inList[position] === 1 || inName(position);
  return (position) => {
    if (position >= words.length) return matches(texts[position]!, byId.get(articles[position]!.feedId));
    // Read at each ask: the preparation may still be giving the list words, in an array it grows.
    const { starts, numbers } = words;
    for (let index = starts[position]!, end = starts[position + 1]!; index < end; index += 1)
      if (holding[numbers[index]!] === 1) return true;
    return inName(position);
  };
}

/**
 * 1 at the position of each article of a list that holds one of the words FOUND, from the list's
 * postings; null without postings, or when the words are held so often that going over each
 * article's words (which stops at the first word found) costs less.
 */
function markedFromPostings(postings: Postings | undefined, found: readonly number[], length: number): Uint8Array | null {
  if (!postings) return null;
  const { starts, positions } = postings;
  let held = 0;
  for (const number of found) if (number < postings.words) held += starts[number + 1]! - starts[number]!;
  if (held > length) return null;
  const marks = new Uint8Array(length);
  for (const number of found) {
    if (number >= postings.words) continue;
    for (let index = starts[number]!, end = starts[number + 1]!; index < end; index += 1) marks[positions[index]!] = 1;
  }
  return marks;
}

const SLICE_MS = 8;

/**
 * Lower-cases the library's texts, finds their words and makes the list's postings ahead of the
 * first search, a few milliseconds at a time between the page's other work, so that the first
 * letter typed does not wait for the whole library to be lower-cased. Records already done (kept
 * since the last library) are passed over. Answers a function that stops the work, for when the
 * library is replaced before it is done.
 */
export function prepareSearchTexts(
  library: Snapshot,
  clock: Clock,
  schedule: (run: () => void) => () => void = later,
): () => void {
  const locale = library.ui.locale;
  const { articles, feeds } = library;
  const cache = listTexts[locale];
  let cancel = (): void => undefined;
  let postings: PostingsMaker | null = null;
  const work = (): void => {
    const until = clock.elapsed() + SLICE_MS;
    let texts = cache.get(articles);
    if (texts === undefined) {
      for (const feed of feeds) feedText(feed, locale);
      cache.set(articles, (texts = []));
    }
    while (texts.length < articles.length) {
      texts.push(articleText(articles[texts.length]!, locale));
      if ((texts.length & 63) === 0 && clock.elapsed() >= until) break;
    }
    let words = listWords[locale].get(articles);
    if (words === undefined) listWords[locale].set(articles, (words = new ListWords(articles)));
    if (texts.length === articles.length && words.length < articles.length) listGettingWords(words, locale);
    while (texts.length === articles.length && words.length < articles.length) {
      addWords(words, texts[words.length]!, locale);
      if ((words.length & 63) === 0 && clock.elapsed() >= until) break;
    }
    // Every article of this list now has its words here: an older list's places serve no other.
    if (words.length === articles.length && recentWordLists[locale][0] === words) recentWordLists[locale] = [words];
    if (words.length === articles.length && !listPostings[locale].has(articles)) {
      postings ??= new PostingsMaker(words, vocabularies[locale].size);
      const made = postings.run(() => clock.elapsed() >= until);
      if (made) listPostings[locale].set(articles, made);
    }
    if (!listPostings[locale].has(articles)) cancel = schedule(work);
  };
  cancel = schedule(work);
  return () => cancel();
}

/**
 * RUN as a task of its own, after what is already waiting (input, frames). A message to a port
 * rather than a timer: timers set from timers wait at least 4 ms each after the first few, which
 * would leave a big library's preparation idle a third of its time and the first search waiting
 * for its words the longer.
 */
function later(run: () => void): () => void {
  if (typeof MessageChannel === "undefined") {
    const timer = setTimeout(run, 0);
    return () => clearTimeout(timer);
  }
  const channel = new MessageChannel();
  let live = true;
  channel.port1.onmessage = () => {
    channel.port1.close();
    if (live) run();
  };
  channel.port2.postMessage(null);
  return () => {
    live = false;
    channel.port1.close();
  };
}

/** What a query needs of one feed: whether its name holds the query, and the joins it can end. */
interface FeedPart {
  readonly inName: boolean;
  /**
   * The query's beginnings that, ending an article's text, complete the query across the space
   * before this feed's name: for each space of the query whose rest begins the name.
   */
  readonly endings: readonly string[];
}

/**
 * The test with an already normalised, non-empty query, made once for a whole list: the article's
 * text joined by a space to its feed's name holds the query exactly when the text holds it, the
 * name holds it, or the query runs across that space, its part before one of its spaces ending
 * the text and its part after beginning the name. The name's part is worked out once per feed,
 * so that no article's text is copied or joined on a key press.
 */
export function queryMatcher(query: string, locale: Locale): (text: string, feed: Pick<Feed, "name"> | undefined) => boolean {
  const spaces: number[] = [];
  for (let at = query.indexOf(" "); at >= 0; at = query.indexOf(" ", at + 1)) spaces.push(at);
  const parts = new Map<Pick<Feed, "name"> | undefined, FeedPart>();
  const partOf = (feed: Pick<Feed, "name"> | undefined): FeedPart => {
    let part = parts.get(feed);
    if (part === undefined) {
      const name = feed ? feedText(feed, locale) : "";
      const endings = spaces.filter((at) => name.startsWith(query.slice(at + 1))).map((at) => query.slice(0, at));
      parts.set(feed, (part = { inName: name.includes(query), endings }));
    }
    return part;
  };
  return (text, feed) => {
    if (text.includes(query)) return true;
    const part = partOf(feed);
    if (part.inName) return true;
    for (const ending of part.endings) if (text.endsWith(ending)) return true;
    return false;
  };
}

/** The test with an already normalised query, for one article. */
export function matchesQuery(
  article: Pick<Article, "title" | "excerpt" | "content">,
  feed: Pick<Feed, "name"> | undefined,
  query: string,
  locale: Locale,
): boolean {
  if (query === "") return true;
  return queryMatcher(query, locale)(articleText(article, locale), feed);
}
