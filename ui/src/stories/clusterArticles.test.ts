import { clusterArticles } from "./clusterArticles";
import { windowFeatures } from "./storyFeatures";
import { pairScore } from "./pairScore";
import { Vocabulary } from "./storyVocabulary";
import { Int32List } from "./typedLists";
import { tokenizeText } from "./textFeatures";
import type { ClusteringArticle, ClusterEntry, StoryPlan } from "./storyPlan";
import { everyArticleAlone } from "./storyPlan";
import { FakeClock } from "../clock/fakeClock";
import type { Clock } from "../clock/clock";

const BASE = Date.parse("2026-03-10T12:00:00.000Z");
const HOUR = 3_600_000;
const still = new FakeClock();
/** A clock whose steady count the test decides at each reading. */
const elapsedAt = (elapsed: () => number): Clock => ({ now: () => 0, elapsed });

function article(id: string, feedId: string, title: string, hoursBefore = 0, excerpt = ""): ClusteringArticle {
  return { id, feedId, title, excerpt, publishedAt: new Date(BASE - hoursBefore * HOUR).toISOString() };
}

/** The score of the first two articles, in the window made of all the given ones. */
function scoreOf(...articles: ClusteringArticle[]): number {
  return pairScore(windowFeatures(articles), 0, 1);
}

function clusters(plan: StoryPlan): ClusterEntry[] {
  return plan.filter((entry): entry is ClusterEntry => entry.kind === "cluster");
}

const RUSSIAN_GTA = "GTA 6 перенесли на 2026 год";
const ENGLISH_GTA = "GTA 6 delayed to 2026";

describe("pair scores", () => {
  // With two articles a shared token has idf 1 and a token of one article 1 + ln(3/2).
  // Russian: gta, 6, 2026 (shared) and перенесл, год; English: the shared three and delay.
  const idf = 1 + Math.log(3 / 2);
  const cosine = 3 / Math.sqrt((3 + 2 * idf * idf) * (3 + idf * idf));
  const overlap = 3 / (3 + 3 * idf);
  const gtaScore = (hours: number) =>
    0.48 * cosine + 0.25 * cosine + 0.17 * overlap + 0.1 * (1 - hours / 24) + 0.11 + 0.08 + 0.04;

  test.each([
    ["one hour apart", 1, gtaScore(1)],
    ["23 hours apart", 23, gtaScore(23)],
    ["24 hours apart", 24, gtaScore(24)],
    ["24 hours and one second apart", 24 + 1 / 3600, 0],
  ])("a Russian and an English title about one delay, %s", (_, hours, expected) => {
    const score = scoreOf(article("ru", "a", RUSSIAN_GTA), article("en", "b", ENGLISH_GTA, hours));
    expect(score).toBeCloseTo(expected, 10);
  });

  test("the Russian and English delay titles share gta, 6, 2026 and the delay cue, and join", () => {
    expect(gtaScore(1)).toBeGreaterThan(0.55);
  });

  test.each([
    ["of one feed", article("a1", "a", RUSSIAN_GTA), article("a2", "a", ENGLISH_GTA)],
    ["with cues of different kinds", article("a", "a", RUSSIAN_GTA), article("b", "b", "GTA 6 trailer 2026")],
    ["sharing little", article("a", "a", "Apple stock rises sharply"), article("b", "b", "Weather in Moscow this week")],
  ])("articles %s score 0", (_, first, second) => {
    expect(scoreOf(first, second)).toBe(0);
  });

  test("equal titles reach the top score", () => {
    expect(scoreOf(article("a", "a", RUSSIAN_GTA), article("b", "b", `${RUSSIAN_GTA}!`, 2))).toBe(1);
  });

  // 12345 and 67890 are tokens like 5 and 7, but no title numbers (more than four digits).
  test.each([
    ["Patch 5 fixes crashes in Starfield", "Patch 7 fixes crashes in Starfield", 0.82],
    ["Обмен пленными: вернулись 5 человек", "Обмен пленными: вернулись 7 человек", 0.62],
  ])("titles with numbers but none in common: %j and %j score x %d", (first, second, factor) => {
    const withNumbers = scoreOf(article("a", "a", first), article("b", "b", second, 1));
    const without = scoreOf(
      article("a", "a", first.replace(/\b5\b/, "12345")),
      article("b", "b", second.replace(/\b7\b/, "67890"), 1),
    );
    expect(without).toBeGreaterThan(0);
    expect(without).toBeLessThan(1);
    expect(withNumbers).toBeCloseTo(without * factor, 10);
  });
});

describe("clustering", () => {
  test("a Russian and an English item about one story from two feeds form one cluster", () => {
    const articles = [
      article("en", "b", ENGLISH_GTA, 2, "Rockstar moves the release."),
      article("other", "c", "Weather in Moscow this week", 1),
      article("ru", "a", RUSSIAN_GTA, 1, "Rockstar объявила новую дату выхода игры, перенос на осень."),
    ];
    const plan = clusterArticles(articles, true, { clock: still });
    expect(plan.map((entry) => entry.id)).toEqual(["other", expect.stringMatching(/^story:/)]);
    const [story] = clusters(plan);
    expect(story).toMatchObject({
      articleIds: ["ru", "en"],
      leadId: "ru", // the longer excerpt
      newestPublishedAt: articles[2]!.publishedAt,
    });
    expect(story!.confidence).toBeGreaterThanOrEqual(55);
    expect(story!.confidence).toBeLessThanOrEqual(100);
  });

  test("a cluster is named after its earliest member: abc gives story:7aigaz", () => {
    const plan = clusterArticles([article("zzz", "a", RUSSIAN_GTA, 1), article("abc", "b", ENGLISH_GTA, 3)], true, {
      clock: still,
    });
    expect(clusters(plan).map((entry) => entry.id)).toEqual(["story:7aigaz"]);
  });

  test("among members of one time the smallest id is the earliest and the first lead", () => {
    const plan = clusterArticles([article("b", "b", ENGLISH_GTA), article("a", "a", ENGLISH_GTA)], true, { clock: still });
    expect(clusters(plan)).toEqual([
      {
        kind: "cluster",
        id: "story:1r9wi7g",
        leadId: "a",
        articleIds: ["a", "b"],
        confidence: 100,
        newestPublishedAt: new Date(BASE).toISOString(),
      },
    ]);
  });

  test.each([
    ["grouping is off", [article("a", "a", RUSSIAN_GTA), article("b", "b", ENGLISH_GTA)], false],
    ["every article comes from one feed", [article("a", "a", RUSSIAN_GTA), article("b", "a", ENGLISH_GTA, 1)], true],
    ["there is one article", [article("a", "a", RUSSIAN_GTA)], true],
    ["the window holds one feed", [article("a", "a", RUSSIAN_GTA), article("b", "b", ENGLISH_GTA, 30)], true],
  ])("every article alone, in the given order, when %s", (_, articles, enabled) => {
    expect(clusterArticles(articles, enabled, { clock: still })).toEqual(everyArticleAlone(articles));
  });

  test("24 hours: an article older than the newest by more stands alone, one 23 hours older joins", () => {
    const far = clusterArticles(
      [article("new", "a", RUSSIAN_GTA), article("old", "b", ENGLISH_GTA, 24 + 1 / 3600), article("mid", "c", "Other", 1)],
      true,
      { clock: still },
    );
    expect(clusters(far)).toEqual([]);
    expect(far.map((entry) => entry.id)).toEqual(["new", "mid", "old"]);
    const near = clusterArticles([article("new", "a", RUSSIAN_GTA), article("old", "b", ENGLISH_GTA, 23)], true, {
      clock: still,
    });
    expect(clusters(near).map((entry) => entry.articleIds)).toEqual([["new", "old"]]);
  });

  test("undated articles: all in the window when none is dated, alone beside dated ones", () => {
    const undated = (id: string, feedId: string, title: string): ClusteringArticle => ({
      ...article(id, feedId, title),
      publishedAt: "вчера",
    });
    const allUndated = clusterArticles([undated("a", "a", RUSSIAN_GTA), undated("b", "b", ENGLISH_GTA)], true, {
      clock: still,
    });
    expect(clusters(allUndated).map((entry) => entry.articleIds)).toEqual([["a", "b"]]);
    const mixed = clusterArticles(
      [undated("a", "a", RUSSIAN_GTA), article("b", "b", ENGLISH_GTA), article("c", "c", "Other")],
      true,
      { clock: still },
    );
    expect(clusters(mixed)).toEqual([]);
    expect(mixed.map((entry) => entry.id)).toEqual(["b", "c", "a"]);
  });

  test("a group never holds two articles of one feed: groups that each hold one of feed a stay apart", () => {
    const plan = clusterArticles(
      [
        article("a1", "a", RUSSIAN_GTA),
        article("b1", "b", ENGLISH_GTA, 1),
        article("a2", "a", "GTA 6 delayed until 2026", 2),
        article("c1", "c", "GTA 6 перенесли на 2026", 3),
      ],
      true,
      { clock: still },
    );
    const feedOf = (id: string) => id[0];
    for (const entry of clusters(plan)) {
      expect(new Set(entry.articleIds.map(feedOf)).size).toBe(entry.articleIds.length);
    }
    // The Russian titles pair up, so do the English ones; every edge between the two pairs would
    // put a1 and a2 into one group.
    expect(clusters(plan).map((entry) => entry.articleIds)).toEqual([
      ["a1", "c1"],
      ["b1", "a2"],
    ]);
  });
});

/** A title word of letters only, different for each number. */
function word(index: number): string {
  let text = "";
  let rest = index;
  do {
    text += String.fromCharCode(97 + (rest % 26));
    rest = Math.floor(rest / 26);
  } while (rest > 0);
  return `qz${text}zq`;
}

/** Pairs of articles of two feeds about one story each, every pair ten seconds older than the one before. */
function storyPairs(count: number): ClusteringArticle[] {
  const articles: ClusteringArticle[] = [];
  for (let index = 0; index < count; index += 1) {
    const hours = (index * 10) / 3600;
    articles.push(article(`p${index}a`, "a", `Studio ${word(index)} launches ${word(index + 90_000)}`, hours));
    articles.push(article(`p${index}b`, "b", `Studio ${word(index)} launches ${word(index + 90_000)} today`, hours));
  }
  return articles;
}

describe("limits", () => {
  test("6000 articles within one day: the 5000 newest are compared, the other 1000 stand alone", () => {
    const articles = storyPairs(3000);
    const plan = clusterArticles(articles, true, { clock: still });
    const grouped = clusters(plan);
    expect(grouped).toHaveLength(2500);
    expect(grouped.every((entry) => Number(entry.articleIds[0]!.slice(1, -1)) < 2500)).toBe(true);
    const alone = plan.filter((entry) => entry.kind === "article").map((entry) => entry.id);
    expect(alone).toHaveLength(1000);
    expect(alone.slice(0, 2)).toEqual(["p2500a", "p2500b"]);
    expect(plan.flatMap((entry) => entry.articleIds).sort()).toEqual(articles.map((entry) => entry.id).sort());
  });

  test("the budget running out between the stages answers every article alone in the given order", () => {
    const articles = storyPairs(3).reverse();
    for (const expired of [2, 3, 4]) {
      let calls = 0;
      const clock = elapsedAt(() => (++calls >= expired ? 751 : 0));
      expect(clusterArticles(articles, true, { clock })).toEqual(everyArticleAlone(articles));
    }
  });

  test("the budget running out during the comparisons keeps the clusters found until then", () => {
    const articles = storyPairs(3);
    let calls = 0;
    // The start, three stages, then one look before each article: the third article finds it spent.
    const clock = elapsedAt(() => (++calls >= 7 ? 751 : 0));
    const plan = clusterArticles(articles, true, { clock });
    expect(clusters(plan).map((entry) => entry.articleIds)).toEqual([["p0a", "p0b"]]);
    expect(plan).toHaveLength(5);
    expect(clusterArticles(articles, true, { clock: elapsedAt(() => 750) })).toHaveLength(3);
  });

  test("after 25,000 comparisons no more pairs are scored", () => {
    // Articles of one feed that all share a keep-list word: each is compared with the 40 listed
    // before it (always scoring 0) until the comparisons run out; the pair after them never meets.
    const withNoise = (count: number) => [
      ...Array.from({ length: count }, (_, index) => article(`n${index}`, "noise", `Xbox ${word(index)}`, 0)),
      article("pair-a", "a", "Starfield patch 3 released", 1),
      article("pair-b", "b", "Starfield patch 3 released", 1),
    ];
    expect(clusters(clusterArticles(withNoise(100), true, { clock: still }))).toHaveLength(1);
    expect(clusters(clusterArticles(withNoise(700), true, { clock: still }))).toHaveLength(0);
  });
});

test.each([
  "Обмен пленными между Россией и Украиной",
  "GTA 6 перенесли на 2026 год, GTA 6 delayed to 2026",
  "военнопленные обменяли пленных",
  "",
])("the job's token ids read back as the tokens of %j", (text) => {
  const vocabulary = new Vocabulary();
  const ids = new Int32List(4);
  vocabulary.appendTokens("Россия и обмен", new Int32List());
  vocabulary.appendTokens(text, ids);
  expect(ids.toArray().map((id) => vocabulary.tokens[id])).toEqual(tokenizeText(text));
});

test("a job's token ids read back as the tokens of every text, however many words it meets", () => {
  // Thousands of distinct words, words met again, and texts with characters outside the basic
  // plane (read another way) among them.
  const texts = Array.from({ length: 3000 }, (_, index) =>
    index % 7 === 0
      ? `😀 слово${index} обменяли 𝐀𝐁 пленных word${index % 50}`
      : `Слово${index} и слово${index % 50}: обмен пленными, Россия word${index}s`,
  );
  const vocabulary = new Vocabulary();
  for (const text of [...texts, ...texts]) {
    const ids = new Int32List(4);
    vocabulary.appendTokens(text, ids);
    expect(ids.toArray().map((id) => vocabulary.tokens[id])).toEqual(tokenizeText(text));
  }
});
