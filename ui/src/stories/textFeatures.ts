// The words of an article as story clustering compares them: a small Russian and English stemmer,
// tokens with a few topic markers added, event cues and the numbers of a title. Our own code: the
// exact suffix order and lists decide which articles meet, so no general stemmer would do.

const STOP_WORDS: ReadonlySet<string> = new Set(
  (
    "а.без.более.бы.был.была.были.было.быть.в.вам.вас.весь.во.вот.все.всего.всех.вы.где.да.даже.для.до.его.ее." +
    "если.есть.еще.же.за.здесь.и.из.или.им.их.к.как.когда.кто.ли.лишь.мне.может.мы.на.над.надо.наш.не.него.нее." +
    "нет.ни.них.но.ну.о.об.однако.он.она.они.оно.от.очень.по.под.при.про.раз.с.сам.себе.себя.сейчас.со.так.также." +
    "такой.там.те.тем.то.того.тоже.той.только.том.ты.у.уже.хоть.чего.чем.что.чтобы.эта.эти.это.этот.the.and.for." +
    "from.into.its.that.this.with.will.was.were.are.has.have.had.about.after.before.more.new.news.how.why.what.when.who"
  ).split("."),
);

/** Short words that pass unchanged and always count as rare. */
export const KEEP_WORDS: ReadonlySet<string> = new Set([
  "ai",
  "ии",
  "vr",
  "ar",
  "gta",
  "ps",
  "ps4",
  "ps5",
  "xbox",
  "ea",
  "cdpr",
  "dlc",
  "rpg",
  "fps",
  "mmo",
  "nft",
  "ios",
  "mac",
  "pc",
]);

// Tried in this order; the first that fits is removed.
const RUSSIAN_SUFFIXES = [
  "иями", "ями", "ами", "ьего", "ого", "ему", "ому", "ыми", "ими", "ений", "ение", "ать", "ять", "ить", "еть",
  "ться", "ешь", "ете", "или", "али", "яли", "ены", "енный", "анная", "енное", "ские", "ский", "ская", "ское",
  "ую", "юю", "ах", "ях", "ов", "ев", "ам", "ям", "ом", "ем", "ий", "ый", "ой", "ая", "яя", "ое", "ее", "ые",
  "ие", "ть", "ти", "ся", "сь", "ы", "и", "а", "я", "е", "о", "у", "ю",
]; // prettier-ignore
// Longest first, so the first that fits is the longest.
const ENGLISH_ENDINGS = ["edly", "ing", "ed", "es", "s"];

const NUMBER_WITH_LETTERS = /^[0-9]+[a-zа-я]*$/;
const ROMAN_NUMERAL = /^[ivxlcdm]{1,6}$/;
const RUSSIAN_WORD = /^[а-я]+$/;
const ENGLISH_WORD = /^[a-z]+$/;
const MIN_RUSSIAN_STEM = 4;

function lowerCase(text: string): string {
  return text.toLowerCase().replaceAll("ё", "е");
}

/** The part of an excerpt that clustering reads. */
export const EXCERPT_CHARACTERS = 800;

/** Where the first `count` characters (code points) of a text end, in UTF-16 units. */
export function firstCharactersEnd(text: string, count: number): number {
  if (text.length <= count) return text.length;
  let end = 0;
  for (let taken = 0; end < text.length && taken < count; taken += 1) {
    const unit = text.charCodeAt(end);
    end += unit >= 0xd800 && unit <= 0xdbff && end + 1 < text.length ? 2 : 1;
  }
  return end;
}

/** The first `count` characters (code points) of a text. */
export function firstCharacters(text: string, count: number): string {
  const end = firstCharactersEnd(text, count);
  return end === text.length ? text : text.slice(0, end);
}

/** Characters (code points), not UTF-16 units. */
function characterCount(text: string): number {
  let count = 0;
  for (const _ of text) count += 1;
  return count;
}

/** One word's stem; the empty text for a word that does not count. */
export function stemWord(word: string): string {
  const lower = lowerCase(word);
  if (NUMBER_WITH_LETTERS.test(lower) || ROMAN_NUMERAL.test(lower) || KEEP_WORDS.has(lower)) return lower;
  if (characterCount(lower) < 3 || STOP_WORDS.has(lower)) return "";
  if (RUSSIAN_WORD.test(lower)) {
    const suffix = RUSSIAN_SUFFIXES.find((ending) => lower.endsWith(ending) && lower.length - ending.length >= MIN_RUSSIAN_STEM);
    return suffix ? lower.slice(0, lower.length - suffix.length) : lower;
  }
  if (ENGLISH_WORD.test(lower) && lower.length > 5) {
    const ending = ENGLISH_ENDINGS.find((candidate) => lower.endsWith(candidate));
    return ending ? lower.slice(0, lower.length - ending.length) : lower;
  }
  return lower;
}

const WORD_RUN = /[\p{L}\p{N}]+/gu;

/** Stems already made, by word as written: one job meets the same words again and again. */
export type StemCache = Map<string, string>;

/** The topic markers a token brings: a token may bring several. */
export function markersOf(token: string): string[] {
  const markers: string[] = [];
  if (token.includes("плен")) markers.push("плен");
  if (token.startsWith("обмен")) markers.push("обмен");
  if (token.startsWith("росси")) markers.push("россия");
  if (token.startsWith("украин")) markers.push("украина");
  return markers;
}

// Whether each UTF-16 unit of the basic plane is a letter or a number: 1 yes, 0 no, -1 not yet
// looked up. Scanning with it is several times faster than the regular expression, which is kept
// for texts with characters outside the basic plane.
const WORD_UNITS = new Int8Array(65536).fill(-1);
const ONE_WORD_UNIT = /^[\p{L}\p{N}]$/u;

export function isWordUnit(unit: number): boolean {
  let known = WORD_UNITS[unit]!;
  if (known < 0) {
    known = ONE_WORD_UNIT.test(String.fromCharCode(unit)) ? 1 : 0;
    WORD_UNITS[unit] = known;
  }
  return known === 1;
}

/** The words of a text as written: maximal runs of letters and numbers. */
export function wordsOf(text: string): string[] {
  const words: string[] = [];
  let start = -1;
  for (let index = 0; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    if (unit >= 0xd800 && unit <= 0xdfff) return text.match(WORD_RUN) ?? [];
    if (isWordUnit(unit)) {
      if (start < 0) start = index;
    } else if (start >= 0) {
      words.push(text.slice(start, index));
      start = -1;
    }
  }
  if (start >= 0) words.push(text.slice(start));
  return words;
}

/** The stems of a text in order, then the topic markers that its stems bring. */
export function tokenizeText(text: string, stems: StemCache = new Map()): string[] {
  const tokens: string[] = [];
  for (const word of wordsOf(text)) {
    let stem = stems.get(word);
    if (stem === undefined) {
      stem = stemWord(word);
      stems.set(word, stem);
    }
    if (stem !== "") tokens.push(stem);
  }
  const markers = tokens.flatMap(markersOf);
  return markers.length === 0 ? tokens : tokens.concat(markers);
}

export const EVENT_KINDS = [
  "delay",
  "announcement",
  "release",
  "update",
  "sale",
  "leak",
  "review",
  "trailer",
  "acquisition",
  "shutdown",
  "lawsuit",
  "exchange",
] as const;
export type EventKind = (typeof EVENT_KINDS)[number];

const CUE_STRINGS: Readonly<Record<EventKind, readonly string[]>> = {
  delay: ["перенос", "перенес", "отлож", "задерж", "delay", "postpon"],
  announcement: ["анонс", "объяв", "представ", "показал", "раскрыл", "reveal", "announc"],
  release: ["релиз", "вышел", "вышла", "выпуст", "запуст", "release", "launch"],
  update: ["обновлен", "патч", "исправлен", "update", "patch", "hotfix"],
  sale: ["скид", "распродаж", "подешев", "sale", "discount", "giveaway", "раздач"],
  leak: ["утеч", "слил", "раскрыт раньше", "leak"],
  review: ["обзор", "реценз", "review", "оценил", "вердикт"],
  trailer: ["трейлер", "геймплей", "gameplay", "trailer", "тизер", "teaser"],
  acquisition: ["купил", "купила", "поглощ", "приобрет", "приобрел", "acquir", "merger"],
  shutdown: ["закрыт", "закроет", "отключ", "shutdown", "закрытие сервер"],
  lawsuit: ["суд", "иск", "штраф", "lawsuit", "sued", "fine"],
  exchange: ["обмен", "обменял", "пленн", "военноплен"],
};

/** A set of event kinds as bits, one per kind in `EVENT_KINDS` order. */
export type CueSet = number;

export function cueBit(kind: EventKind): CueSet {
  return 1 << EVENT_KINDS.indexOf(kind);
}

// All cue strings in one pattern, a group per kind. No cue string of one kind starts another
// kind's cue string, so at any position at most one kind can match, and restarting the search
// one character after each match finds every kind that occurs, overlaps included.
const ALL_CUES = new RegExp(EVENT_KINDS.map((kind) => `(${CUE_STRINGS[kind].join("|")})`).join("|"), "g");

/** The event kinds whose cue strings occur anywhere in the text (plain substrings). */
export function findEventCues(text: string): CueSet {
  const lower = lowerCase(text);
  let cues = 0;
  ALL_CUES.lastIndex = 0;
  for (let match = ALL_CUES.exec(lower); match !== null; match = ALL_CUES.exec(lower)) {
    for (let group = 1; group < match.length; group += 1) {
      if (match[group] !== undefined) {
        cues |= 1 << (group - 1);
        break;
      }
    }
    ALL_CUES.lastIndex = match.index + 1;
  }
  return cues;
}

// A cue string with a character that is not a letter or number can run from one word into the
// next; a word ending with the part before that character may begin such a match.
const CROSSING_HEADS: readonly string[] = Object.values(CUE_STRINGS)
  .flat()
  .map((cue) => lowerCase(cue).match(/^[\p{L}\p{N}]*(?=[^\p{L}\p{N}])/u)?.[0])
  .filter((head) => head !== undefined);

/** Set beside a word's cues when a cue may run on from the word into the next one. */
export const CROSSING_CUE = 1 << 30;

/**
 * The event kinds whose cue strings occur in one word, with `CROSSING_CUE` when the word may begin
 * a cue that runs on into the next word. A text's cues are those of its words unless one of them
 * carries `CROSSING_CUE`: cue strings are letters apart from those, and a text is lower-cased a
 * character at a time for every character that cue strings are made of.
 */
export function wordCues(word: string): number {
  const lower = lowerCase(word);
  const crossing = CROSSING_HEADS.some((head) => lower.endsWith(head));
  return findEventCues(word) | (crossing ? CROSSING_CUE : 0);
}

/** The cue strings of each kind, for the check that no kind's cue starts another kind's. */
export function cueStrings(): Readonly<Record<EventKind, readonly string[]>> {
  return CUE_STRINGS;
}

export function cueKinds(cues: CueSet): EventKind[] {
  return EVENT_KINDS.filter((_, index) => (cues & (1 << index)) !== 0);
}

// Without the u flag \b and \d are ASCII-only: letters of other scripts end a number (5млн).
const TITLE_NUMBER = /\b[0-9]{1,4}(?:[.,][0-9]+)?\b/g;

/** The numbers of a title as written: one to four digits, maybe with a decimal part. */
export function titleNumbers(title: string): Set<string> {
  return new Set(titleNumberMatches(title));
}

/** The numbers of a title as written, in order, repeats included; null for none. */
export function titleNumberMatches(title: string): readonly string[] | null {
  return title.match(TITLE_NUMBER);
}
