// A deterministic day of news for story clustering: 5000 articles from 60 feeds, Russian and
// English, within one day; half of the stories are game and company events (with their cue
// words), half general news (economy, sport, science, weather, the city). About half tell one of 700 stories, each carried by two to six feeds in
// either language with its own wording, numbers and event; the rest stand alone. Titles and
// excerpts are built from templates and word lists, so the vocabulary has the spread of real
// feeds: names shared by several stories, common words in most articles and rare ones in few.

import type { ClusteringArticle } from "../../ui/src/stories/storyPlan";
import { seededRandom } from "../../ui/src/stories/seededRandom";

interface Subject {
  readonly ru: string;
  readonly en: string;
}

const GAMES: Subject[] = [
  ["GTA 6", "GTA 6"],
  ["Cyberpunk 2077", "Cyberpunk 2077"],
  ["The Witcher 4", "The Witcher 4"],
  ["Starfield", "Starfield"],
  ["Elden Ring", "Elden Ring"],
  ["Hollow Knight Silksong", "Hollow Knight Silksong"],
  ["Baldur's Gate 3", "Baldur's Gate 3"],
  ["Diablo IV", "Diablo IV"],
  ["Mass Effect", "Mass Effect"],
  ["Fallout 5", "Fallout 5"],
  ["Half-Life 3", "Half-Life 3"],
  ["Metro Awakening", "Metro Awakening"],
  ["S.T.A.L.K.E.R. 2", "S.T.A.L.K.E.R. 2"],
  ["Atomic Heart", "Atomic Heart"],
  ["Death Stranding 2", "Death Stranding 2"],
  ["Hades II", "Hades II"],
  ["Civilization VII", "Civilization VII"],
  ["Dragon Age", "Dragon Age"],
  ["Forza Horizon 6", "Forza Horizon 6"],
  ["Resident Evil 9", "Resident Evil 9"],
].map(([ru, en]) => ({ ru: ru!, en: en! }));

const COMPANIES: Subject[] = [
  ["Sony", "Sony"],
  ["Microsoft", "Microsoft"],
  ["Nintendo", "Nintendo"],
  ["Valve", "Valve"],
  ["Ubisoft", "Ubisoft"],
  ["EA", "EA"],
  ["CDPR", "CDPR"],
  ["Bethesda", "Bethesda"],
  ["Rockstar", "Rockstar"],
  ["Apple", "Apple"],
  ["Яндекс", "Yandex"],
  ["Сбер", "Sber"],
  ["Тесла", "Tesla"],
  ["Газпром", "Gazprom"],
  ["ВТБ", "VTB"],
  ["Роскосмос", "Roscosmos"],
  ["Аэрофлот", "Aeroflot"],
  ["Samsung", "Samsung"],
  ["Google", "Google"],
  ["Nvidia", "Nvidia"],
].map(([ru, en]) => ({ ru: ru!, en: en! }));

const PLACES: Subject[] = [
  ["Москве", "Moscow"],
  ["Петербурге", "St Petersburg"],
  ["Казани", "Kazan"],
  ["Новосибирске", "Novosibirsk"],
  ["Берлине", "Berlin"],
  ["Токио", "Tokyo"],
  ["Лондоне", "London"],
  ["Париже", "Paris"],
  ["Стамбуле", "Istanbul"],
  ["Пекине", "Beijing"],
  ["Дубае", "Dubai"],
  ["Екатеринбурге", "Yekaterinburg"],
].map(([ru, en]) => ({ ru: ru!, en: en! }));

type Kind =
  | "delay"
  | "release"
  | "update"
  | "sale"
  | "review"
  | "trailer"
  | "acquisition"
  | "lawsuit"
  | "plain"
  | "economy"
  | "sport"
  | "science"
  | "weather"
  | "city";

// {s} the subject, {c} a company, {p} a place, {n} a number, {y} a year.
const TEMPLATES: Record<Kind, { ru: string[]; en: string[] }> = {
  delay: {
    ru: [
      "{s} перенесли на {y} год",
      "Выход {s} отложили до {y} года",
      "{c} перенесла {s}: релиз в {y}",
      "Релиз {s} снова задерживается",
    ],
    en: [
      "{s} delayed to {y}",
      "{c} postpones {s} until {y}",
      "{s} has been delayed again",
      "{s} release slips to {y}",
    ],
  },
  release: {
    ru: [
      "{s} вышла на ПК и консолях",
      "Состоялся релиз {s}",
      "{c} выпустила {s}",
      "{s} запустили в {p}",
    ],
    en: [
      "{s} launches on PC and consoles",
      "{s} is out now",
      "{c} releases {s}",
      "{s} launch day in {p}",
    ],
  },
  update: {
    ru: [
      "Патч {n} для {s} исправил вылеты",
      "Обновление {s} добавило новый режим",
      "{c} выпустила патч {n}",
    ],
    en: [
      "{s} patch {n} fixes crashes",
      "{s} update adds a new mode",
      "{c} ships hotfix {n} for {s}",
    ],
  },
  sale: {
    ru: [
      "Скидки на {s} до {n}%",
      "{s} подешевела в Steam",
      "Распродажа {c}: {s} со скидкой {n}%",
    ],
    en: [
      "{s} is {n}% off in the Steam sale",
      "{c} discount: {s} for less",
      "{s} giveaway this weekend",
    ],
  },
  review: {
    ru: [
      "Обзор {s}: вердикт критиков",
      "Рецензия на {s} — {n} баллов",
      "Критики оценили {s}",
    ],
    en: [
      "{s} review: a verdict",
      "{s} review roundup: {n} out of 100",
      "Critics review {s}",
    ],
  },
  trailer: {
    ru: [
      "Новый трейлер {s} показали на выставке в {p}",
      "Геймплей {s}: {n} минут",
      "{c} показала тизер {s}",
    ],
    en: [
      "New {s} trailer shown in {p}",
      "{n} minutes of {s} gameplay",
      "{c} drops a teaser for {s}",
    ],
  },
  acquisition: {
    ru: [
      "{c} купила разработчика {s}",
      "Сделка: {c} приобретет студию за {n} млрд",
      "{c} поглощает авторов {s}",
    ],
    en: [
      "{c} acquires the studio behind {s}",
      "{c} to acquire developer for {n} billion",
      "{c} merger with {s} studio",
    ],
  },
  lawsuit: {
    ru: [
      "Суд оштрафовал {c} на {n} млн",
      "Против {c} подали иск из-за {s}",
      "{c} проиграла суд в {p}",
    ],
    en: [
      "{c} fined {n} million by court",
      "Lawsuit against {c} over {s}",
      "{c} sued in {p}",
    ],
  },
  economy: {
    ru: [
      "Курс рубля и {c}: рынок ждёт решения ЦБ",
      "{c} отчиталась о выручке за квартал",
      "Инфляция в {p} замедлилась до {n}%",
    ],
    en: [
      "{c} quarterly revenue beats forecasts",
      "Markets watch {c} ahead of rate decision",
      "Inflation in {p} slows to {n}%",
    ],
  },
  sport: {
    ru: [
      "{p}: сборная выиграла со счётом {n}:1",
      "Тренер команды из {p} покинул пост",
      "Матч в {p} перенесли из-за погоды",
    ],
    en: [
      "{p} side wins {n}-1 in the derby",
      "Coach leaves the {p} club",
      "Match in {p} called off over weather",
    ],
  },
  science: {
    ru: [
      "Учёные из {p} нашли способ хранить энергию",
      "{c} показала квантовый процессор на {n} кубитов",
      "Астрономы заметили новую комету",
    ],
    en: [
      "Scientists in {p} find a way to store energy",
      "{c} unveils a {n}-qubit quantum chip",
      "Astronomers spot a new comet",
    ],
  },
  weather: {
    ru: [
      "В {p} ожидается снег и до минус {n} градусов",
      "Синоптики: в {p} потеплеет",
      "Ураган в {p}: отменены рейсы",
    ],
    en: [
      "Snow and minus {n} degrees expected in {p}",
      "Forecasters say {p} will warm up",
      "Storm in {p} grounds flights",
    ],
  },
  city: {
    ru: [
      "В {p} открыли новую станцию метро",
      "Мэрия {p} изменила правила парковки",
      "В {p} пройдёт фестиваль {s}",
    ],
    en: [
      "{p} opens a new metro station",
      "{p} city hall changes parking rules",
      "{p} to host the {s} festival",
    ],
  },
  plain: {
    ru: [
      "В {p} открылся фестиваль {s}",
      "{c} рассказала о планах на {y} год",
      "Жители {p} обсуждают {s}",
      "{c} и {s}: что известно",
    ],
    en: [
      "{s} festival opens in {p}",
      "{c} outlines plans for {y}",
      "People in {p} talk about {s}",
      "{c} and {s}: what we know",
    ],
  },
};
const GENERAL_KINDS: Kind[] = [
  "economy",
  "sport",
  "science",
  "weather",
  "city",
  "plain",
];
const EVENT_KINDS = (Object.keys(TEMPLATES) as Kind[]).filter(
  (kind) => !GENERAL_KINDS.includes(kind),
);

const FILLER_RU = (
  "по словам источников компания пока не комментирует новость однако аналитики ждут подробностей в ближайшие дни " +
  "пользователи уже обсуждают изменения в соцсетях и на форумах эксперты отмечают рост интереса к теме представители " +
  "отрасли сообщили что планы могут измениться ранее похожие решения вызывали споры среди игроков и инвесторов"
).split(" ");
const FILLER_EN = (
  "according to people familiar with the matter the company has not commented yet analysts expect more details in " +
  "the coming days players are already discussing the change on social networks and forums industry observers note " +
  "growing interest in the topic similar decisions have sparked debate among fans and investors before"
).split(" ");

export const ARTICLE_COUNT = 5000;
const FEEDS = 60;
const STORIES = 700;
const DAY_MS = 86_400_000;
export const NEWEST = Date.parse("2026-03-10T21:00:00.000Z");

export function realisticArticles(): ClusteringArticle[] {
  const random = seededRandom(20260310);
  const pick = <T>(items: readonly T[]): T =>
    items[Math.floor(random() * items.length)]!;
  const integer = (low: number, high: number) =>
    low + Math.floor(random() * (high - low + 1));
  // Feeds 0..29 write in Russian, 30..59 in English.
  const russian = (feed: number) => feed < FEEDS / 2;
  const sentence = (feed: number, words: number) =>
    Array.from({ length: words }, () =>
      pick(russian(feed) ? FILLER_RU : FILLER_EN),
    ).join(" ");
  const fill = (template: string, feed: number, story: StoryFacts) =>
    template
      .replaceAll("{s}", russian(feed) ? story.subject.ru : story.subject.en)
      .replaceAll("{c}", russian(feed) ? story.company.ru : story.company.en)
      .replaceAll("{p}", russian(feed) ? story.place.ru : story.place.en)
      .replaceAll("{n}", String(story.number))
      .replaceAll("{y}", String(story.year));

  interface StoryFacts {
    readonly subject: Subject;
    readonly company: Subject;
    readonly place: Subject;
    readonly kind: Kind;
    readonly number: number;
    readonly year: number;
    readonly time: number;
  }
  const facts = (): StoryFacts => ({
    subject: random() < 0.6 ? pick(GAMES) : pick(COMPANIES),
    company: pick(COMPANIES),
    place: pick(PLACES),
    kind: random() < 0.5 ? pick(GENERAL_KINDS) : pick(EVENT_KINDS),
    number: integer(2, 99),
    year: integer(2026, 2028),
    time: NEWEST - Math.floor(random() * (DAY_MS - 3 * 3_600_000)),
  });

  const articles: ClusteringArticle[] = [];
  const add = (feed: number, story: StoryFacts, offset: number) => {
    const language = russian(feed) ? "ru" : "en";
    const title = fill(pick(TEMPLATES[story.kind][language]), feed, story);
    const excerpt = `${title}. ${sentence(feed, integer(18, 60))}.`;
    articles.push({
      id: `feed-${feed}:item-${articles.length}`,
      feedId: `feed-${feed}`,
      title,
      excerpt,
      publishedAt: new Date(story.time + offset).toISOString(),
    });
  };
  for (
    let story = 0;
    story < STORIES && articles.length < ARTICLE_COUNT;
    story += 1
  ) {
    const told = facts();
    const feeds = new Set<number>();
    const count = integer(2, 6);
    while (feeds.size < count) feeds.add(integer(0, FEEDS - 1));
    for (const feed of feeds) add(feed, told, integer(0, 3 * 3_600_000));
  }
  while (articles.length < ARTICLE_COUNT)
    add(integer(0, FEEDS - 1), facts(), 0);
  // Feeds list their items in their own order; the page hands clustering its list newest first.
  return articles.sort(
    (a, b) => Date.parse(b.publishedAt) - Date.parse(a.publishedAt),
  );
}
