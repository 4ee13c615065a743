// The library the benchmarks of a big library seed: COUNT articles in 40 feeds of 4 folders, their
// texts drawn from a fixed mix of English and Russian words (the seed is fixed, so each run gets
// the same texts), about ten minutes apart in an order of their own, every third one read. One
// article in 500 names a lighthouse: its title begins with MARK and its content holds "МАЯК". Every
// feed has given all its pages and the library asks for no refresh at start or on a schedule, so
// that nothing is fetched while it is shown. Written by the page itself through the store's own
// command, so that the records need not travel through the driver; answers the number of articles.
import { POST_COMMAND } from "./program.mjs";

/**
 * In-page script text defining loadWritten(): the stored library once the page has written its
 * settings for the first time (a fresh profile's stored settings are empty until then, and the
 * store refuses a library whose settings name no locale or density), with every body; POST_COMMAND
 * must come before it.
 */
export const LOAD_WRITTEN_STATE = `const loadWritten = async () => {
    for (;;) {
      const loaded = await post("load_persisted_state", { includeAllBodies: true });
      if (loaded.ui.locale && loaded.ui.feedDensity) return loaded;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };`;

export const SEED_LIBRARY = `
  const done = arguments[arguments.length - 1];
  const [count, mark] = arguments;
  ${POST_COMMAND}
  ${LOAD_WRITTEN_STATE}
  (async () => {
    const loaded = await loadWritten();
    const words = ("harbour lamp quay winter volunteer evening council station seed garden library river bridge market " +
      "festival ferry tide Совет города 9 мая Набережная МОСТ ремонт парк Ёлка выставка причал").split(" ");
    let seed = 7;
    const word = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return words[seed % words.length]; };
    const phrase = (n) => Array.from({ length: n }, word).join(" ");
    const now = Date.now();
    const at = new Date(now).toISOString();
    const folders = Array.from({ length: 4 }, (_, i) => ({ id: "folder" + i, name: "Папка " + i, position: i, createdAt: at }));
    // Every feed has given all its pages: nothing is fetched while the lists are shown.
    const feeds = Array.from({ length: 40 }, (_, i) => ({
      id: "feed" + i, name: "Лента " + i + " " + word(), url: "https://feed" + i + ".example.org/rss.xml",
      siteUrl: "https://feed" + i + ".example.org/", folderId: "folder" + (i % 4), icon: "news", color: "#075bd8",
      faviconUrl: "", useFavicon: false, status: "ok", lastUpdated: at, historyPage: 1, historyExhausted: true,
      subscribed: true, etag: "", lastModified: "",
    }));
    const articles = Array.from({ length: count }, (_, i) => {
      const feedId = "feed" + ((i * 7) % 40);
      const found = i % 500 === 250;
      const excerpt = phrase(18);
      const body = phrase(60);
      return {
        id: "a" + i, feedId, title: (found ? mark + " " : "") + phrase(4 + (i % 7)), url: "https://" + feedId + ".example.org/a" + i,
        // About ten minutes apart, in an order of their own so that the list has to sort them.
        publishedAt: new Date(now - ((i * 7919) % count) * 600_000 - (i % 5) * 1000).toISOString(),
        excerpt, content: "<p>" + excerpt + "</p><p>" + (found ? "МАЯК " : "") + body + "</p>", imageUrl: "", readerHtml: "",
        readerTitle: "", readerByline: "", readerSiteName: "", readerFetchedAt: "", read: i % 3 === 0, favoriteAt: null, readLaterAt: null,
      };
    });
    const ui = { ...loaded.ui, locale: "ru", refreshFeedsOnStartup: false, periodicRefreshEnabled: false, starterCatalogSeen: true };
    await post("save_persisted_state", { state: { ...loaded, folders, feeds, articles, ui } });
    return articles.length;
  })().then(done, (error) => done("failed: " + error));
`;
