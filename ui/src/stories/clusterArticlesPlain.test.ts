import { clusterArticles } from "./clusterArticles";
import { candidateKeysOf, windowFeatures } from "./storyFeatures";
import { pairScore } from "./pairScore";
import { plainClusterArticles, plainPairScore, plainWindowFeatures } from "./testPlainClustering";
import type { ClusteringArticle } from "./storyPlan";
import { seededRandom } from "./seededRandom";
import { FakeClock } from "../clock/fakeClock";

// Words that stem, cue, mark topics, pass as keep-list or Roman numerals, and plain filler.
const SUBJECTS = [
  "GTA", "Xbox", "PS5", "Starfield", "Witcher", "Сбер", "Яндекс", "Газпром", "Nvidia", "Valve", "Mass", "Effect",
  "Diablo", "IV", "XIV", "Роскосмос", "Казани", "Токио", "Berlin", "ИИ", "AI", "CDPR", "DLC", "Kazan", "Ubisoft",
]; // prettier-ignore
const EVENTS = [
  "перенесли", "delayed", "postponed", "анонсировала", "announced", "вышла", "released", "патч", "update", "скидки",
  "sale", "утечка", "leaked", "обзор", "review", "трейлер", "trailer", "купила", "acquires", "закрытие серверов",
  "shutdown", "суд", "lawsuit", "fine", "обмен пленными", "военнопленных", "раскрыт раньше", "обменяли",
]; // prettier-ignore
const FILLER = [
  "игры", "новости", "России", "Украины", "игроки", "студия", "компании", "players", "studio", "markedly",
  "launching", "updates", "the", "and", "news", "года", "рынок", "market", "Ёлка", "перенёс", "x2", "5млн",
  "и", "I", "it", "mix", "релиз", "сервер", "пленные", "version", "годом", "2026", "2025", "12345", "3.5",
]; // prettier-ignore

const pick = <T>(random: () => number, list: readonly T[]): T => list[Math.floor(random() * list.length)]!;

function sentence(random: () => number, core: readonly string[], words: number): string {
  const out = core.filter(() => random() < 0.8);
  while (out.length < words) out.splice(Math.floor(random() * (out.length + 1)), 0, pick(random, FILLER));
  return out.join(random() < 0.3 ? ", " : " ");
}

/** A job of stories told by several feeds, with noise, odd dates, equal times and one-feed runs. */
function randomJob(seed: number, size: number, feeds: number, storyCount = Math.ceil(size / 4)): ClusteringArticle[] {
  const random = seededRandom(seed);
  const base = Date.parse("2026-03-10T12:00:00.000Z");
  const stories = Array.from({ length: Math.max(2, storyCount) }, (_, story) => ({
    core: [
      pick(random, SUBJECTS),
      pick(random, SUBJECTS),
      pick(random, EVENTS),
      `${1 + Math.floor(random() * 30)}`,
      `story${story}`,
    ],
    hours: random() * 30,
  }));
  const articles: ClusteringArticle[] = [];
  for (let index = 0; index < size; index += 1) {
    const story = pick(random, stories);
    const core = random() < 0.8 ? story.core : [pick(random, SUBJECTS), pick(random, EVENTS)];
    const hours = random() < 0.2 ? story.hours : story.hours + (random() - 0.5) * 6;
    const publishedAt = random() < 0.04 ? "вчера" : new Date(base - Math.round(hours * 60) * 60_000).toISOString();
    articles.push({
      id: `${random() < 0.5 ? "a" : "A"}${Math.floor(random() * 1000)}-${index}`,
      feedId: `feed${Math.floor(random() * feeds)}`,
      title: sentence(random, core, 3 + Math.floor(random() * 5)),
      excerpt: random() < 0.2 ? "" : sentence(random, [...core, pick(random, EVENTS)], 4 + Math.floor(random() * 30)),
      publishedAt,
    });
  }
  return articles;
}

/**
 * A job in which every article shares the keep-list word xbox and a few stories share the rest:
 * the xbox list fills at 40 articles and every later article meets 40 candidates.
 */
function crowdedJob(seed: number, size: number, feeds: number): ClusteringArticle[] {
  const random = seededRandom(seed);
  const base = Date.parse("2026-03-10T12:00:00.000Z");
  return Array.from({ length: size }, (_, index) => {
    const story = Math.floor(random() * 6);
    return {
      id: `c${index}`,
      feedId: `feed${Math.floor(random() * feeds)}`,
      title: `Xbox ${["alpha", "beta", "gamma", "delta", "omega", "sigma"][story]} ${pick(random, EVENTS)} ${story}`,
      excerpt: random() < 0.5 ? "" : sentence(random, [pick(random, SUBJECTS)], 3),
      publishedAt: new Date(base - Math.floor(random() * 20 * 60) * 60_000).toISOString(),
    };
  });
}

const still = new FakeClock();
const SMALL_JOBS = Array.from({ length: 40 }, (_, seed) => [seed, 2 + (seed % 37), 2 + (seed % 4)] as const);
// Large enough that keys hold 40 articles and articles meet 40 candidates: many tell few stories.
const LARGE_JOBS = [
  [101, 300, 6, 75],
  [102, 500, 3, 125],
  [103, 400, 12, 100],
  [104, 400, 40, 8],
  [105, 600, 60, 5],
] as const;

describe("the fast clustering against the plain one", () => {
  test.each([...SMALL_JOBS, ...LARGE_JOBS])(
    "job %i of %i articles from %i feeds: the same plan",
    (seed, size, feeds, stories?: number) => {
      const articles = randomJob(seed, size, feeds, stories);
      expect(clusterArticles(articles, true, { clock: still })).toEqual(plainClusterArticles(articles));
    },
  );

  test.each([
    [201, 200, 30],
    [202, 300, 60],
  ])("crowded job %i of %i articles from %i feeds: the same plan", (seed, size, feeds) => {
    const articles = crowdedJob(seed, size, feeds);
    expect(clusterArticles(articles, true, { clock: still })).toEqual(plainClusterArticles(articles));
  });

  test.each(SMALL_JOBS.slice(0, 20))(
    "job %i of %i articles from %i feeds: the same keys and pair scores",
    (seed, size, feeds) => {
      const articles = randomJob(seed, size, feeds);
      const fast = windowFeatures(articles);
      const plain = plainWindowFeatures(articles);
      for (let right = 0; right < articles.length; right += 1) {
        expect(candidateKeysOf(fast, right).map((id) => fast.vocabulary.tokens[id])).toEqual(plain.features[right]!.keys);
        for (let left = 0; left < right; left += 1) {
          const expected = plainPairScore(plain.features[left]!, plain.features[right]!, plain.corpus);
          expect(pairScore(fast, left, right)).toBeCloseTo(expected, 12);
        }
      }
    },
  );

  test("the jobs form clusters, some of them past the first pair", () => {
    const plans = LARGE_JOBS.map(([seed, size, feeds, stories]) =>
      clusterArticles(randomJob(seed, size, feeds, stories), true, { clock: still }),
    );
    const sizes = plans.flat().flatMap((entry) => (entry.kind === "cluster" ? [entry.articleIds.length] : []));
    expect(sizes.length).toBeGreaterThan(10);
    expect(Math.max(...sizes)).toBeGreaterThan(2);
  });
});
