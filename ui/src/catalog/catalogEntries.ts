// The built-in starter catalog: seven categories and the feeds suggested in each, by region.
// The addresses are the publications' own feed addresses as they were checked on the date the
// dialog states; nothing here is fetched until the user subscribes.

export type StarterRegion = "ru" | "en";

export type StarterCategoryId = "games" | "cinema" | "art" | "politics" | "ai" | "technology" | "science";

export interface StarterCategoryRecord {
  readonly label: string;
  readonly labelEn: string;
  readonly description: string;
  readonly descriptionEn: string;
  readonly icon: string;
  readonly color: string;
}

export interface StarterEntry {
  readonly id: string;
  readonly region: StarterRegion;
  readonly category: StarterCategoryId;
  readonly name: string;
  readonly url: string;
  readonly featured: boolean;
}

/** In display order. */
export const STARTER_CATEGORIES: ReadonlyMap<StarterCategoryId, StarterCategoryRecord> = new Map([
  [
    "games",
    {
      label: "Игры",
      labelEn: "Games",
      description: "Релизы, индустрия и игровые медиа",
      descriptionEn: "Releases, industry, and games media",
      icon: "media",
      color: "#8a43d4",
    },
  ],
  [
    "cinema",
    {
      label: "Кино",
      labelEn: "Film",
      description: "Киноиндустрия, премьеры и критика",
      descriptionEn: "Film industry, premieres, and criticism",
      icon: "media",
      color: "#cc2f77",
    },
  ],
  [
    "art",
    {
      label: "Искусство",
      labelEn: "Art",
      description: "Музеи, выставки и современная культура",
      descriptionEn: "Museums, exhibitions, and contemporary culture",
      icon: "culture",
      color: "#e56518",
    },
  ],
  [
    "politics",
    {
      label: "Политика",
      labelEn: "Politics",
      description: "Новости, общество и мировая повестка",
      descriptionEn: "News, society, and world affairs",
      icon: "politics",
      color: "#d83a45",
    },
  ],
  [
    "ai",
    {
      label: "ИИ",
      labelEn: "AI",
      description: "Исследования и практические инструменты ИИ",
      descriptionEn: "AI research and practical tools",
      icon: "ai",
      color: "#009c95",
    },
  ],
  [
    "technology",
    {
      label: "Технологии и IT",
      labelEn: "Technology and IT",
      description: "Разработка, устройства и цифровая индустрия",
      descriptionEn: "Software, devices, and the digital industry",
      icon: "technology",
      color: "#075bd8",
    },
  ],
  [
    "science",
    {
      label: "Наука и космос",
      labelEn: "Science and space",
      description: "Открытия, исследования и космос",
      descriptionEn: "Discoveries, research, and space",
      icon: "science",
      color: "#159447",
    },
  ],
]);

// [id, name, address, featured]; the region is the group's, the category the group's.
type Row = readonly [id: string, name: string, url: string, featured?: true];

function group(region: StarterRegion, category: StarterCategoryId, rows: readonly Row[]): StarterEntry[] {
  return rows.map(([id, name, url, featured]) => ({ id, region, category, name, url, featured: featured === true }));
}

export const STARTER_ENTRIES: readonly StarterEntry[] = [
  ...group("ru", "games", [
    ["ru-dtf", "DTF", "https://dtf.ru/rss/all", true],
    ["ru-stopgame", "StopGame", "https://rss.stopgame.ru/rss_news.xml", true],
    ["ru-igromania", "Игромания", "https://www.igromania.ru/rss/all.rss", true],
    ["ru-vgtimes", "VGTimes", "https://vgtimes.ru/rss/"],
    ["ru-playground", "playground.ru", "https://www.playground.ru/rss/news.xml"],
    ["ru-goha", "goha.ru", "https://www.goha.ru/rss/news"],
    ["ru-3dnews-games", "3DNews — игры", "https://3dnews.ru/games/rss/"],
    ["ru-gamemag", "GameMAG", "https://gamemag.ru/rss/feed"],
    ["ru-ixbt-games", "iXBT Games", "https://ixbt.games/rss/"],
    ["ru-cybersport", "cybersport.ru", "https://www.cybersport.ru/rss/materials"],
  ]),
  ...group("en", "games", [
    ["en-polygon", "Polygon", "https://www.polygon.com/rss/index.xml", true],
    ["en-eurogamer", "Eurogamer", "https://www.eurogamer.net/feed", true],
    ["en-ign", "IGN", "https://feeds.feedburner.com/ign/all", true],
    ["en-gamespot", "GameSpot", "https://www.gamespot.com/feeds/mashup/"],
    ["en-kotaku", "Kotaku", "https://kotaku.com/rss"],
    ["en-rps", "Rock Paper Shotgun", "https://www.rockpapershotgun.com/feed"],
    ["en-pc-gamer", "PC Gamer", "https://www.pcgamer.com/rss/"],
    ["en-gamesradar", "GamesRadar+", "https://www.gamesradar.com/rss/"],
    ["en-destructoid", "Destructoid", "https://www.destructoid.com/feed/"],
    ["en-nintendo-life", "Nintendo Life", "https://www.nintendolife.com/feeds/latest"],
  ]),
  ...group("ru", "cinema", [
    ["ru-kinonews", "KinoNews", "https://www.kinonews.ru/rss/", true],
    ["ru-kinoreporter", "КиноРепортёр", "https://kinoreporter.ru/feed/", true],
    ["ru-film", "film.ru", "https://www.film.ru/rss.xml", true],
    ["ru-kino-teatr", "kino-teatr.ru", "https://www.kino-teatr.ru/rss/news.xml"],
    ["ru-kg-portal", "КГ-Портал", "https://kg-portal.ru/rss/news.rss"],
    ["ru-kino-mail", "Кино Mail", "https://kino.mail.ru/rss/all/"],
    ["ru-mirf", "Мир фантастики", "https://www.mirf.ru/feed"],
    ["ru-afisha-cinema", "Афиша Daily", "https://daily.afisha.ru/rss/"],
    ["ru-soyuz", "Союз", "https://www.soyuz.ru/rss"],
    ["ru-kinometro", "Бюллетень кинопрокатчика", "https://www.kinometro.ru/rss/news"],
  ]),
  ...group("en", "cinema", [
    ["en-variety-film", "Variety — Film", "https://variety.com/v/film/feed/", true],
    ["en-indiewire-film", "IndieWire — Film", "https://www.indiewire.com/c/film/feed/", true],
    ["en-thr-film", "The Hollywood Reporter", "https://www.hollywoodreporter.com/c/movies/feed/", true],
    ["en-deadline-film", "Deadline — Film", "https://deadline.com/category/film/feed/"],
    ["en-screenrant", "ScreenRant", "https://screenrant.com/feed/"],
    ["en-slashfilm", "Slashfilm", "https://www.slashfilm.com/feed/"],
    ["en-collider", "Collider", "https://collider.com/feed/"],
    ["en-roger-ebert", "rogerebert.com", "https://www.rogerebert.com/feed"],
    ["en-lwlies", "Little White Lies", "https://lwlies.com/feed/"],
    ["en-film-stage", "The Film Stage", "https://thefilmstage.com/feed/"],
  ]),
  ...group("ru", "art", [
    ["ru-art-newspaper", "The Art Newspaper Russia", "https://www.theartnewspaper.ru/rss/", true],
    ["ru-god-literatury", "Год литературы", "https://godliteratury.ru/rss", true],
    ["ru-snob-art", "Сноб", "https://snob.ru/rss/", true],
    ["ru-artuzel", "АртУзел", "https://artuzel.com/rss.xml"],
    ["ru-kulturomania", "Культуромания", "https://kulturomania.ru/rss/"],
    ["ru-design-mate", "Design Mate", "https://design-mate.ru/rss"],
    ["ru-knife", "Нож", "https://knife.media/feed/"],
    ["ru-artmoskovia", "АртМосковия", "https://artmoskovia.ru/feed/"],
    ["ru-kultura-newspaper", "Газета «Культура»", "https://portal-kultura.ru/rss/"],
    ["ru-classical-music-news", "classicalmusicnews.ru", "https://classicalmusicnews.ru/feed/"],
  ]),
  ...group("en", "art", [
    ["en-hyperallergic", "Hyperallergic", "https://hyperallergic.com/feed/", true],
    ["en-colossal", "Colossal", "https://www.thisiscolossal.com/feed/", true],
    ["en-artforum", "Artforum", "https://www.artforum.com/feed/", true],
    ["en-artnews", "ARTnews", "https://www.artnews.com/feed/"],
    ["en-artsy", "Artsy", "https://www.artsy.net/rss/news"],
    ["en-creative-boom", "Creative Boom", "https://www.creativeboom.com/feed/"],
    ["en-designboom", "Designboom", "https://www.designboom.com/feed/"],
    ["en-booooooom", "Booooooom", "https://www.booooooom.com/feed/"],
    ["en-dezeen", "Dezeen", "https://www.dezeen.com/feed/"],
    ["en-juxtapoz", "Juxtapoz", "https://www.juxtapoz.com/news/?format=feed&type=rss"],
  ]),
  ...group("en", "politics", [
    ["en-bbc-world", "BBC News — World", "https://feeds.bbci.co.uk/news/world/rss.xml", true],
    ["en-politico", "POLITICO", "https://rss.politico.com/politics-news.xml", true],
    ["en-guardian-world", "The Guardian — World", "https://www.theguardian.com/world/rss", true],
    ["en-aljazeera", "Al Jazeera", "https://www.aljazeera.com/xml/rss/all.xml"],
    ["en-npr-politics", "NPR Politics", "https://feeds.npr.org/1014/rss.xml"],
    ["en-nyt-world", "The New York Times — World", "https://rss.nytimes.com/services/xml/rss/nyt/World.xml"],
    ["en-the-hill", "The Hill", "https://thehill.com/feed/"],
    ["en-propublica", "ProPublica", "https://www.propublica.org/feeds/propublica/main"],
    ["en-democracy-now", "Democracy Now!", "https://www.democracynow.org/democracynow.rss"],
    ["en-foreign-policy", "Foreign Policy", "https://foreignpolicy.com/feed/"],
    ["ru-meduza", "Meduza", "https://meduza.io/rss/all", true],
    ["ru-mediazona", "Медиазона", "https://zona.media/rss", true],
    ["ru-novaya-europe", "Новая газета Европа", "https://novayagazeta.eu/feed/rss", true],
    ["ru-istories", "Важные истории", "https://istories.media/rss/", true],
    ["ru-verstka", "Вёрстка", "https://verstka.media/feed", true],
    ["ru-7x7", "7×7", "https://semnasem.org/rss/default.xml", true],
    ["ru-echo", "Эхо", "https://echofm.online/feed"],
    ["ru-holod", "Холод", "https://holod.media/feed/"],
    ["ru-dw", "DW — русский", "https://rss.dw.com/rdf/rss-ru-all"],
    ["ru-svoboda", "Радио Свобода", "https://www.svoboda.org/api/zrqiteuuir"],
    ["ru-current-time", "Настоящее Время", "https://www.currenttime.tv/api/zyvmoeivpv"],
    ["ru-kommersant", "Коммерсантъ", "https://www.kommersant.ru/RSS/news.xml"],
    ["ru-rbc", "РБК", "https://rssexport.rbc.ru/rbcnews/news/30/full.rss"],
    ["ru-interfax", "Интерфакс", "https://www.interfax.ru/rss.asp"],
  ]),
  ...group("ru", "ai", [
    ["ru-habr-ai", "Хабр — искусственный интеллект", "https://habr.com/ru/rss/hubs/artificial_intelligence/articles/", true],
    ["ru-tproger-ai", "Tproger — AI", "https://tproger.ru/tag/ai/feed/", true],
    ["ru-naked-ai", "Naked Science — ИИ", "https://naked-science.ru/tags/iskusstvennyj-intellekt/feed", true],
    ["ru-habr-ml", "Хабр — машинное обучение", "https://habr.com/ru/rss/hubs/machine_learning/articles/"],
    ["ru-habr-nlp", "Хабр — обработка языка", "https://habr.com/ru/rss/hubs/natural_language_processing/articles/"],
    ["ru-habr-data-engineering", "Хабр — Data Engineering", "https://habr.com/ru/rss/hubs/data_engineering/articles/"],
    ["ru-habr-bigdata", "Хабр — Big Data", "https://habr.com/ru/rss/hubs/bigdata/articles/"],
    ["ru-habr-data-mining", "Хабр — Data Mining", "https://habr.com/ru/rss/hubs/data_mining/articles/"],
    ["ru-selectel-ai", "Selectel — блог", "https://habr.com/ru/rss/companies/selectel/articles/"],
    ["ru-habr-image-processing", "Хабр — обработка изображений", "https://habr.com/ru/rss/hubs/image_processing/articles/"],
  ]),
  ...group("en", "ai", [
    ["en-mit-ai", "MIT News — Artificial Intelligence", "https://news.mit.edu/rss/topic/artificial-intelligence2", true],
    ["en-deepmind", "Google DeepMind", "https://deepmind.google/blog/rss.xml", true],
    ["en-openai", "OpenAI", "https://openai.com/news/rss.xml", true],
    ["en-google-ai", "Google AI", "https://blog.google/technology/ai/rss/"],
    ["en-ms-research", "Microsoft Research", "https://www.microsoft.com/en-us/research/feed/"],
    ["en-nvidia-ai", "NVIDIA AI", "https://blogs.nvidia.com/feed/"],
    ["en-hugging-face", "Hugging Face", "https://huggingface.co/blog/feed.xml"],
    ["en-aws-ml", "AWS Machine Learning", "https://aws.amazon.com/blogs/machine-learning/feed/"],
    ["en-bair", "Berkeley AI Research", "https://bair.berkeley.edu/blog/feed.xml"],
    ["en-kdnuggets", "KDnuggets", "https://www.kdnuggets.com/feed"],
  ]),
  ...group("ru", "technology", [
    ["ru-habr", "Хабр", "https://habr.com/ru/rss/articles/", true],
    ["ru-3dnews", "3DNews", "https://3dnews.ru/news/rss/", true],
    ["ru-ixbt", "iXBT", "https://www.ixbt.com/export/news.rss", true],
    ["ru-tproger", "Tproger", "https://tproger.ru/feed/"],
    ["ru-vc", "vc.ru", "https://vc.ru/rss/all"],
    ["ru-cnews", "CNews", "https://www.cnews.ru/inc/rss/news.xml"],
    ["ru-securitylab", "SecurityLab", "https://www.securitylab.ru/_services/export/rss/"],
    ["ru-trashbox", "Trashbox", "https://trashbox.ru/feed_topics/"],
    ["ru-rozetked", "Rozetked", "https://rozetked.me/rss"],
    ["ru-xakep", "Хакер", "https://xakep.ru/feed/"],
  ]),
  ...group("en", "technology", [
    ["en-ars", "Ars Technica", "https://feeds.arstechnica.com/arstechnica/index", true],
    ["en-verge", "The Verge", "https://www.theverge.com/rss/index.xml", true],
    ["en-wired", "WIRED", "https://www.wired.com/feed/rss", true],
    ["en-techcrunch", "TechCrunch", "https://techcrunch.com/feed/"],
    ["en-engadget", "Engadget", "https://www.engadget.com/rss.xml"],
    ["en-macrumors", "MacRumors", "https://feeds.macrumors.com/MacRumors-All"],
    ["en-hacker-news", "Hacker News", "https://news.ycombinator.com/rss"],
    ["en-github-blog", "GitHub Blog", "https://github.blog/feed/"],
    ["en-cloudflare", "Cloudflare Blog", "https://blog.cloudflare.com/rss/"],
    ["en-mozilla", "Mozilla Blog", "https://blog.mozilla.org/en/feed/"],
  ]),
  ...group("ru", "science", [
    ["ru-nplus1", "N + 1", "https://nplus1.ru/rss", true],
    ["ru-naked-science", "Naked Science", "https://naked-science.ru/feed", true],
    ["ru-elementy", "Элементы", "https://elementy.ru/rss/news", true],
    ["ru-postnauka", "ПостНаука", "https://postnauka.org/feed"],
    ["ru-nkj", "Наука и жизнь", "https://www.nkj.ru/rss/"],
    ["ru-biomolecula", "Биомолекула", "https://biomolecula.ru/feed"],
    ["ru-techinsider", "TechInsider", "https://www.techinsider.ru/rss/"],
    ["ru-indicator", "indicator.ru", "https://indicator.ru/rss"],
    ["ru-xx2-century", "XX2 век", "https://22century.ru/feed"],
    ["ru-poisk", "Поиск", "https://poisknews.ru/feed/"],
  ]),
  ...group("en", "science", [
    ["en-nature", "Nature", "https://www.nature.com/nature.rss", true],
    ["en-nasa", "NASA News Releases", "https://www.nasa.gov/news-release/feed/", true],
    ["en-quanta", "Quanta Magazine", "https://www.quantamagazine.org/feed/", true],
    ["en-sciencedaily", "ScienceDaily", "https://www.sciencedaily.com/rss/all.xml"],
    ["en-phys", "phys.org", "https://phys.org/rss-feed/"],
    ["en-smithsonian", "Smithsonian — Science", "https://www.smithsonianmag.com/rss/science-nature/"],
    ["en-space", "space.com", "https://www.space.com/feeds/all"],
    ["en-esa", "ESA — Space Science", "https://www.esa.int/rssfeed/Our_Activities/Space_Science"],
    ["en-new-scientist", "New Scientist", "https://www.newscientist.com/feed/home/"],
    ["en-plos", "PLOS", "https://theplosblog.plos.org/feed/"],
  ]),
];

/** The day the addresses above were last checked. */
export const STARTER_VERIFIED_ON = new Date(2026, 7, 2);
