// The library the list and search benchmarks run on, written by the program's page itself through
// the store's own command, so that 100,000 records need not travel through the driver: 4 folders,
// 40 feeds that have given all their pages (nothing is fetched while the lists are shown, the
// benchmark reaches no host, and no older-page load holds the list's growing), and COUNT articles
// about ten minutes apart in an order of their own, so that the list has to sort them. The words
// come from one seeded sequence: the same options write the same library on every run.
import { POST_COMMAND } from "./program.mjs";

/**
 * The in-page script (for executeAsync, with COUNT and OPTIONS as its arguments) that writes the
 * library and answers the number of articles written, or "failed: …". OPTIONS:
 *   words: the words titles and texts are made of;
 *   bodyWords: the length of a second paragraph of each article's text (0: none);
 *   mark: { every, at, title, body }: every EVERY-th article from AT starts its title with TITLE and
 *     its second paragraph with BODY (none without it);
 *   favourite: { every, at }: the articles marked favourite the same way (none without it);
 *   ui: settings written over the loaded ones beside the start-up and periodic refreshes switched
 *     off and the starter catalog seen.
 */
export const SEED_LIBRARY = `
  const done = arguments[arguments.length - 1];
  const [count, options] = arguments;
  ${POST_COMMAND}
  (async () => {
    // The page stores its settings with its first change set, a moment after its start, and the
    // library is written over them (the store refuses settings that name no locale or density):
    // until then they are asked for again.
    let loaded = await post("load_persisted_state", { includeAllBodies: true });
    while (!loaded.ui.locale || !loaded.ui.feedDensity) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      loaded = await post("load_persisted_state", { includeAllBodies: true });
    }
    const { words, bodyWords = 0, mark = null, favourite = null } = options;
    let seed = 7;
    const word = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return words[seed % words.length]; };
    const phrase = (n) => Array.from({ length: n }, word).join(" ");
    const now = Date.now();
    const at = new Date(now).toISOString();
    const folders = Array.from({ length: 4 }, (_, i) => ({ id: "folder" + i, name: "Папка " + i, position: i, createdAt: at }));
    const feeds = Array.from({ length: 40 }, (_, i) => ({
      id: "feed" + i, name: "Лента " + i + " " + word(), url: "https://feed" + i + ".example.org/rss.xml",
      siteUrl: "https://feed" + i + ".example.org/", folderId: "folder" + (i % 4), icon: "news", color: "#075bd8",
      faviconUrl: "", useFavicon: false, status: "ok", lastUpdated: at, historyPage: 1, historyExhausted: true,
      subscribed: true, etag: "", lastModified: "",
    }));
    const articles = Array.from({ length: count }, (_, i) => {
      const feedId = "feed" + ((i * 7) % 40);
      const marked = mark !== null && i % mark.every === mark.at;
      const excerpt = phrase(18);
      const body = phrase(bodyWords);
      return {
        id: "a" + i, feedId, title: (marked ? mark.title : "") + phrase(4 + (i % 7)), url: "https://" + feedId + ".example.org/a" + i,
        publishedAt: new Date(now - ((i * 7919) % count) * 600_000 - (i % 5) * 1000).toISOString(),
        excerpt, content: "<p>" + excerpt + "</p>" + (bodyWords > 0 ? "<p>" + (marked ? mark.body : "") + body + "</p>" : ""),
        imageUrl: "", readerHtml: "", readerTitle: "", readerByline: "", readerSiteName: "", readerFetchedAt: "",
        read: i % 3 === 0, favoriteAt: favourite !== null && i % favourite.every === favourite.at ? at : null, readLaterAt: null,
      };
    });
    const ui = { ...loaded.ui, ...(options.ui ?? {}), refreshFeedsOnStartup: false, periodicRefreshEnabled: false, starterCatalogSeen: true };
    await post("save_persisted_state", { state: { ...loaded, folders, feeds, articles, ui } });
    return articles.length;
  })().then(done, (error) => done("failed: " + error));
`;

/** The word the lighthouse library marks its found articles with, as a title begins. */
export const LIGHTHOUSE = "Маяк";

/**
 * SEED_LIBRARY's options for the search and start-up benchmarks' library, in Russian: one article
 * in 500 names the lighthouse in its title and its text.
 */
export const LIGHTHOUSE_LIBRARY = {
  words: (
    "harbour lamp quay winter volunteer evening council station seed garden library river bridge market " +
    "festival ferry tide Совет города 9 мая Набережная МОСТ ремонт парк Ёлка выставка причал"
  ).split(" "),
  bodyWords: 60,
  mark: { every: 500, at: 250, title: `${LIGHTHOUSE} `, body: "МАЯК " },
  ui: { locale: "ru" },
};
