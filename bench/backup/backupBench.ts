// The page side of the backup benchmark (see backupBench.mjs): the library, handed once to the
// benchmark's stand-in of the host; our backup of it in the backup worker, which reads it from
// that host and writes the text back there; the reference's JSON.stringify on the page's thread;
// and the heartbeat that measures the page's longest task while ours runs.
import { writeHostBackup } from "../../ui/src/data/backupJobs";
import type { BackupHost } from "../../ui/src/data/backupJobs";
import { startBackupWorker } from "../../ui/src/data/startBackupWorker";
import type { BackupLibrary } from "../../ui/src/data/backupFormat";
import {
  makeArticle,
  makeFeed,
  makeFolder,
} from "../../ui/src/library/testRecords";
import { defaultUiSettings } from "../../ui/src/library/uiSettings";

const ARTICLES = 100_000;
const FEEDS = 200;
const WORDS =
  "harbour lamp quay winter volunteer evening council station seed garden library river bridge".split(
    " ",
  );

/** A reader copy of about AVERAGE characters (from 0.4 to 1.6 times it). */
function copy(index: number, average: number): string {
  const words: string[] = [];
  let length = 0;
  const wanted = average * 0.4 + ((index * 7919) % (average * 1.2));
  for (let at = index; length < wanted; at += 1) {
    const word = WORDS[(at * 31) % WORDS.length]!;
    words.push(word);
    length += word.length + 1;
  }
  return `<p>${words.join(" ")}</p>`;
}

function makeLibrary(copyAverage: number): BackupLibrary {
  const folders = [
    makeFolder("f0", "Новости", 0),
    makeFolder("f1", "Техника", 1),
  ];
  const feeds = Array.from({ length: FEEDS }, (_, index) =>
    makeFeed(crypto.randomUUID(), {
      folderId: `f${index % 2}`,
      name: `Источник ${index}`,
      url: `https://feed${index}.example.com/rss`,
    }),
  );
  const articles = Array.from({ length: ARTICLES }, (_, index) => {
    const feed = feeds[index % FEEDS]!;
    return makeArticle(
      `${feed.id}:https://feed${index % FEEDS}.example.com/item/${index}`,
      feed.id,
      {
        title: `Публикация ${index}`,
        url: `https://feed${index % FEEDS}.example.com/item/${index}`,
        excerpt: `Кратко о публикации ${index}`,
        content: `Текст публикации ${index}`,
        readerHtml: copy(index, copyAverage),
        readerTitle: `Публикация ${index}`,
        readerFetchedAt: "2026-01-05T10:00:00.000Z",
        read: index % 3 === 0,
      },
    );
  });
  return {
    folders,
    feeds,
    articles,
    theme: "light",
    ui: defaultUiSettings("ru"),
  };
}

let library = makeLibrary(1000);

/** Never used: the worker runs and reaches the host itself. */
const ranInThePage = () => Promise.reject(new Error("the benchmark's backup ran in the page"));
const inPageHost: BackupHost = {
  loadLibrary: ranInThePage,
  write: ranInThePage,
  openFile: ranInThePage,
  saveLibrary: ranInThePage,
};

/** The longest gap between two turns of the page's event loop while WORK runs: its longest task. */
async function withHeartbeat<T>(
  work: () => Promise<T>,
): Promise<{ result: T; longestTaskMs: number }> {
  let longest = 0;
  let last = performance.now();
  let beating = true;
  const beat = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (beating) setTimeout(beat, 0);
  };
  setTimeout(beat, 0);
  const result = await work();
  beating = false;
  beat();
  return { result, longestTaskMs: longest };
}

declare global {
  interface Window {
    backupBench: unknown;
  }
}

window.backupBench = {
  /** Makes the library anew with reader copies of AVERAGE characters each and stores it with the host; answers its size. */
  async prepare(average: number) {
    library = makeLibrary(average);
    const stored = await fetch("/.bench-library", {
      method: "POST",
      body: JSON.stringify({ ...library, backup: { automatic: false, directory: "", lastBackupAt: null } }),
    });
    if (!stored.ok) throw new Error(`the host kept no library: status ${stored.status}`);
    const readerCharacters = library.articles.reduce(
      (sum, article) => sum + article.readerHtml.length,
      0,
    );
    return { articles: library.articles.length, readerCharacters };
  },
  async ours() {
    const started = performance.now();
    // When the worker had the library read and parsed, and when the checked text left for the host.
    const steps: Record<string, number> = {};
    const { result, longestTaskMs } = await withHeartbeat(() =>
      writeHostBackup(
        { command: "write_automatic_backup", directory: "/bench", fileName: "kavri-auto.kavribackup" },
        { theme: "light", now: new Date(), locale: "ru", messageAddress: `${location.origin}/.kavri-message`, region: "RU" },
        startBackupWorker,
        inPageHost,
        (step) => void (steps[step] = performance.now() - started),
      ).then(
        (written) => ({ length: Number(written), refused: "" }),
        (error: unknown) => ({ length: 0, refused: String(error) }),
      ),
    );
    return { ms: performance.now() - started, longestTaskMs, loadedMs: steps.loaded ?? 0, writingMs: steps.writing ?? 0, ...result };
  },
  /** The page's longest task over MS of doing nothing: what its own heap's upkeep costs, with no backup running. */
  async idle(ms: number) {
    const { longestTaskMs } = await withHeartbeat(() => new Promise((resolve) => setTimeout(resolve, ms)));
    return { longestTaskMs };
  },
  async reference() {
    await new Promise((resolve) => setTimeout(resolve, 0));
    const started = performance.now();
    const text = JSON.stringify(
      {
        folders: library.folders,
        feeds: library.feeds,
        articles: library.articles,
      },
      null,
      2,
    );
    return { ms: performance.now() - started, length: text.length };
  },
};
