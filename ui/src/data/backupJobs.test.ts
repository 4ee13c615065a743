import { backupWorkerSide, openHostBackup, openHostOpml, writeHostBackup } from "./backupJobs";
import type { BackupHost, BackupJobMessage, BackupReplyMessage, BackupTarget, BackupWorker } from "./backupJobs";
import { BACKUP_MESSAGES, BackupFormatError, buildBackupDocument, parseBackupDocument } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import {
  BackupNotRestorable,
  bytesAtLeast,
  IMPORT_LIMIT_BYTES,
  readerCopyTooLongMessage,
  tooLargeToRestoreMessage,
  utf8Length,
  wholeText,
} from "./restorableBackup";
import { buildOpmlDocument, OPML_MESSAGES, OpmlFormatError } from "./opmlExchange";
import type { OpenedFile } from "../host/hostClient";
import { makeArticle, makeFeed } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";
import type { Snapshot, Theme } from "../library/records";

/** A worker that answers on later tasks, as a real one does, its messages copied as messages are. */
class FakeWorker implements BackupWorker {
  static made: FakeWorker[] = [];
  readonly kinds: string[] = [];
  terminated = false;
  readonly heard: string[] = [];
  private listener: ((event: MessageEvent<BackupReplyMessage>) => void) | null = null;
  private readonly side = backupWorkerSide(
    (reply) =>
      setTimeout(() => {
        this.heard.push(reply.kind);
        this.listener?.({ data: structuredClone(reply) } as MessageEvent<BackupReplyMessage>);
      }, 0),
    () => FakeWorker.host,
  );
  static host: BackupHost | null = null;

  constructor() {
    FakeWorker.made.push(this);
  }

  postMessage(message: BackupJobMessage): void {
    this.kinds.push(message.kind);
    this.side(structuredClone(message));
  }

  addEventListener(type: "message" | "error", listener: never): void {
    if (type === "message") this.listener = listener;
  }

  terminate(): void {
    this.terminated = true;
  }
}

const start = () => new FakeWorker();
const NOW = new Date("2026-03-10T08:00:00.000Z");
const library: BackupLibrary = {
  folders: [],
  feeds: [makeFeed("a")],
  articles: [makeArticle("1", "a", { readerHtml: "<p>copy</p>" })],
  theme: "light",
  ui: defaultUiSettings("ru"),
};

beforeEach(() => void (FakeWorker.made = []));

/** A host that holds LOADED as its library, keeps what is written to it, and whose open dialog chooses OPENED. */
function recordingHost(
  loaded: Omit<BackupLibrary, "theme"> & { theme: Theme | null },
  loadFails?: Error,
  opened: OpenedFile | null = null,
) {
  const writes: { target: BackupTarget; text: string }[] = [];
  const saved: Snapshot[] = [];
  const host: BackupHost = {
    openFile: () => Promise.resolve(opened),
    loadLibrary: () =>
      loadFails
        ? Promise.reject(loadFails)
        : Promise.resolve({ ...loaded, backup: { automatic: false, directory: "", lastBackupAt: null } }),
    write: (target, text) => {
      writes.push({ target, text: wholeText(text) });
      return Promise.resolve("/saved/backup.kavribackup");
    },
    saveLibrary: (snapshot) => {
      saved.push(snapshot);
      return Promise.resolve();
    },
  };
  return { host, writes, saved };
}

const target: BackupTarget = { command: "write_automatic_backup", directory: "/b", fileName: "kavri-auto.kavribackup" };
const options = {
  theme: "dark" as const,
  now: NOW,
  locale: "ru" as const,
  messageAddress: "kavri://app/.kavri-message",
  region: "RU",
};
const unused: BackupHost = {
  openFile: () => Promise.reject(new Error("the page's host is not used while a worker runs")),
  loadLibrary: () => Promise.reject(new Error("the page's host is not used while a worker runs")),
  write: () => Promise.reject(new Error("the page's host is not used while a worker runs")),
  saveLibrary: () => Promise.reject(new Error("the page's host is not used while a worker runs")),
};

test("the backup is read from the host, built, checked and written in a worker of its own; the page hears only the answer", async () => {
  const { host, writes } = recordingHost(library);
  FakeWorker.host = host;
  const written: string[] = [];
  const answer = await writeHostBackup(target, options, start, unused, (step) => written.push(step));
  expect(answer).toBe("/saved/backup.kavribackup");
  expect(writes).toEqual([{ target, text: buildBackupDocument(library, NOW) }]);
  expect(written).toEqual(["loaded", "writing"]);
  const [worker] = FakeWorker.made;
  expect(worker!.kinds).toEqual(["write"]);
  expect(worker!.heard).toEqual(["loaded", "writing", "written", "done"]);
  expect(worker!.terminated).toBe(true);
});

test("a library without a theme of its own is backed up with the page's", async () => {
  const { host, writes } = recordingHost({ ...library, theme: null });
  FakeWorker.host = host;
  await writeHostBackup(target, options, start, unused);
  expect(JSON.parse(writes[0]!.text).data.settings.theme).toBe("dark");
});

test("a refusal, a failed load and a reader's fault come back from the worker as what they were, nothing written", async () => {
  const local = recordingHost({ ...library, feeds: [makeFeed("a", { url: "http://intranet/rss" })] });
  FakeWorker.host = local.host;
  const refusal = await writeHostBackup(target, options, start, unused).catch((error: unknown) => error);
  expect(refusal).toBeInstanceOf(BackupNotRestorable);
  expect((refusal as Error).message).toContain(BACKUP_MESSAGES.feedAddress);
  expect(local.writes).toEqual([]);

  const gone = recordingHost(library, new Error("База данных недоступна."));
  FakeWorker.host = gone.host;
  await expect(writeHostBackup(target, options, start, unused)).rejects.toThrow("База данных недоступна.");
  expect(gone.writes).toEqual([]);

  FakeWorker.host = null;
  await expect(writeHostBackup(target, options, start, unused)).rejects.toThrow("the backup worker has no way to the host");

  const damaged = JSON.parse(buildBackupDocument(library, NOW));
  damaged.data.feeds[0].etag = null;
  FakeWorker.host = recordingHost(library, undefined, opened(JSON.stringify(damaged))).host;
  const fault = await openHostBackup(openOptions, start, unused).catch((error: unknown) => error);
  expect(fault).toBeInstanceOf(BackupFormatError);
  expect(fault).toMatchObject({ message: "В резервной копии повреждено поле «etag».", field: "etag" });
  expect(FakeWorker.made.every((worker) => worker.terminated)).toBe(true);
});

describe("a backup of the host's library, whose reader copies the host splices in", () => {
  /** The host's splice: each marker (0x01 and an id's JSON string) becomes the JSON string of that article's stored copy. */
  const splice = (text: string, copies: ReadonlyMap<string, string>) =>
    text.replace(/\u0001("(?:[^"\\]|\\.)*")/g, (_, id: string) => JSON.stringify(copies.get(JSON.parse(id) as string) ?? ""));

  /** A host that keeps the copies of LOADED to itself: it answers their sizes, and splices them into what it is given to write. */
  function splicingHost(loaded: BackupLibrary, writeFails?: unknown) {
    const recording = recordingHost(loaded);
    const copies = new Map(loaded.articles.map((article) => [article.id, article.readerHtml]));
    const marked: string[] = [];
    const host: BackupHost = {
      ...recording.host,
      loadLibrary: () => Promise.reject(new Error("the whole library is not read for a backup")),
      loadLibraryWithoutCopies: () =>
        Promise.resolve({
          snapshot: {
            ...loaded,
            articles: loaded.articles.map((article) => ({ ...article, readerHtml: "" })),
            backup: { automatic: false, directory: "", lastBackupAt: null },
          },
          readerCopies: loaded.articles.flatMap((article) => [
            article.readerHtml.length,
            utf8Length(JSON.stringify(article.readerHtml)),
          ]),
        }),
      write: (to, text) => {
        if (writeFails !== undefined) return Promise.reject(writeFails);
        expect(text.markedCopies).toBe(true);
        marked.push(wholeText(text));
        return recording.host.write(to, { parts: [splice(wholeText(text), copies)] });
      },
    };
    return { host, writes: recording.writes, marked };
  }

  // Copies and records a reader must keep apart from the markers: quotes, backslashes, control
  // characters, a lone surrogate, a record text that spells a stand-in, and ids that need escapes.
  const hostile: BackupLibrary = {
    ...library,
    articles: [
      makeArticle('q"1\\', "a", { readerHtml: '<p class="x">C:\\dir\\u0001</p>\n\t\u0001\u001f\u007f\u2028' }),
      makeArticle("2", "a", { title: '"readerHtml": "\u0001x"', readerHtml: "" }),
      makeArticle("3", "a", { readerHtml: "half \ud800 pair 😀", content: "\u0001" }),
    ],
  };

  test("the file written is byte for byte the whole library's backup, and restores to the same library", async () => {
    const { host, writes, marked } = splicingHost(hostile);
    FakeWorker.host = host;
    expect(await writeHostBackup(target, options, start, unused)).toBe("/saved/backup.kavribackup");
    // The page's text holds one marker per article and none of the copies.
    expect(marked[0]!.split("\u0001").length - 1).toBe(3);
    expect(marked[0]).not.toContain("C:\\\\dir");
    const whole = buildBackupDocument(hostile, NOW);
    expect(writes).toEqual([{ target, text: whole }]);
    expect(parseBackupDocument(writes[0]!.text, NOW)).toEqual(parseBackupDocument(whole, NOW));
  });

  test("is counted at least its bytes before it is made: exactly for plain texts, never more for any", () => {
    const measured = (of: BackupLibrary) => of.articles.flatMap((article) => [0, utf8Length(JSON.stringify(article.readerHtml))]);
    const plain: BackupLibrary = {
      ...library,
      articles: Array.from({ length: 5 }, (_, index) =>
        makeArticle(`p${index}`, "a", {
          readerHtml: "x".repeat(index * 7),
          read: index % 2 === 0,
          favoriteAt: index === 3 ? NOW.toISOString() : null,
        }),
      ),
    };
    expect(bytesAtLeast(plain, measured(plain), NOW)).toBe(utf8Length(buildBackupDocument(plain, NOW)));
    expect(bytesAtLeast(hostile, measured(hostile), NOW)).toBeLessThanOrEqual(utf8Length(buildBackupDocument(hostile, NOW)));
    expect(bytesAtLeast({ ...library, articles: [] }, [], NOW)).toBe(0);
  });

  test("is refused as the whole one is, before the host writes: too large a file, too long a copy, and the host's own refusals", async () => {
    const large = splicingHost({
      ...library,
      articles: [makeArticle("1", "a", { readerHtml: "ж".repeat(IMPORT_LIMIT_BYTES / 2) })],
    });
    FakeWorker.host = large.host;
    await expect(writeHostBackup(target, options, start, unused)).rejects.toThrow(tooLargeToRestoreMessage("ru"));
    expect(large.marked).toEqual([]);

    const long = splicingHost({ ...library, articles: [makeArticle("1", "a", { readerHtml: "x".repeat(6_000_001) })] });
    FakeWorker.host = long.host;
    const refusal = await writeHostBackup(target, options, start, unused).catch((error: unknown) => error);
    expect(refusal).toBeInstanceOf(BackupNotRestorable);
    expect((refusal as Error).message).toBe(readerCopyTooLongMessage("ru"));
    expect(long.marked).toEqual([]);

    // The library grew between the reading and the write: the host refuses in Russian, the user reads it in the page's language.
    for (const [said, shown] of [
      [tooLargeToRestoreMessage("ru"), tooLargeToRestoreMessage("en")],
      [readerCopyTooLongMessage("ru"), readerCopyTooLongMessage("en")],
    ] as const) {
      FakeWorker.host = splicingHost(hostile, said).host;
      const refused = await writeHostBackup(target, { ...options, locale: "en" }, start, unused).catch((error: unknown) => error);
      expect(refused).toBeInstanceOf(BackupNotRestorable);
      expect((refused as Error).message).toBe(shown);
    }
    FakeWorker.host = splicingHost(hostile, "Не удалось сохранить файл: No space left on device").host;
    await expect(writeHostBackup(target, options, start, unused)).rejects.toThrow(
      "Не удалось сохранить файл: No space left on device",
    );
  });
});

const opened = (content: string, name = "b.kavribackup"): OpenedFile => ({ path: `/x/${name}`, name, content });
const openOptions = { now: NOW, messageAddress: "kavri://app/.kavri-message" };

describe("an opened backup", () => {
  const many: BackupLibrary = {
    ...library,
    articles: Array.from({ length: 2500 }, (_, index) =>
      makeArticle(`n${index}`, "a", { readerHtml: "<p>" + "ж".repeat(900) + "</p>" }),
    ),
  };
  const backup = { automatic: true, directory: "/b", lastBackupAt: null };
  const ui = { ...defaultUiSettings("en"), articlesPaneWidth: 400 };

  test("is asked for and read by the worker, which keeps it; its library comes back in parts, one message each", async () => {
    const { host, saved } = recordingHost(library, undefined, opened(buildBackupDocument(many, NOW)));
    FakeWorker.host = host;
    let reading = 0;
    const file = await openHostBackup({ ...openOptions, reading: () => void (reading += 1) }, start, unused);
    expect(file).toMatchObject({ name: "b.kavribackup", library: many });
    expect(reading).toBe(1);
    const [worker] = FakeWorker.made;
    expect(worker!.kinds).toEqual(["open"]);
    expect(worker!.heard.filter((kind) => kind === "articles").length).toBe(3);
    expect(worker!.heard.at(-1)).toBe("held");
    expect(worker!.terminated).toBe(false);
    // The restore writes the library the worker read, with the page's settings, from the worker.
    await file!.held.restore(backup, ui);
    expect(saved).toEqual([{ ...many, backup, ui }]);
    expect(worker!.kinds).toEqual(["open", "save"]);
    expect(worker!.heard.at(-1)).toBe("done");
    expect(worker!.terminated).toBe(true);
  });

  test("let go of unrestored ends its worker with nothing written; a failed write comes back as what it was", async () => {
    const { host, saved } = recordingHost(library, undefined, opened(buildBackupDocument(many, NOW)));
    FakeWorker.host = host;
    (await openHostBackup(openOptions, start, unused))!.held.release();
    expect(FakeWorker.made[0]!.terminated).toBe(true);
    expect(saved).toEqual([]);
    FakeWorker.host = { ...host, saveLibrary: () => Promise.reject(new Error("База данных недоступна.")) };
    const file = await openHostBackup(openOptions, start, unused);
    await expect(file!.held.restore(backup, ui)).rejects.toThrow("База данных недоступна.");
    expect(FakeWorker.made[1]!.terminated).toBe(true);
  });

  test("without workers is read, kept and restored in the page", async () => {
    const { host, saved } = recordingHost(library, undefined, opened(buildBackupDocument(many, NOW)));
    const file = await openHostBackup(openOptions, () => null, host);
    expect(file).toMatchObject({ name: "b.kavribackup", library: many });
    await file!.held.restore(backup, ui);
    expect(saved).toEqual([{ ...many, backup, ui }]);
  });
});

test("no file chosen answers null, in the worker and in the page", async () => {
  FakeWorker.host = recordingHost(library).host;
  expect(await openHostBackup(openOptions, start, unused)).toBeNull();
  expect(await openHostOpml(openOptions, start, unused)).toBeNull();
  expect(await openHostOpml(openOptions, () => null, recordingHost(library).host)).toBeNull();
  expect(FakeWorker.made.map((worker) => worker.heard)).toEqual([["done"], ["done"]]);
});

test("an opened OPML list is read in the worker; its refusal comes back as the import's own", async () => {
  const list = buildOpmlDocument([makeFeed("a", { name: "Гавань", url: "https://harbour.example/rss" })], [], "ru", NOW);
  FakeWorker.host = recordingHost(library, undefined, opened(list, "s.opml")).host;
  expect(await openHostOpml(openOptions, start, unused)).toEqual({
    name: "s.opml",
    entries: [{ name: "Гавань", url: "https://harbour.example/rss", siteUrl: "https://example.com/", folder: "" }],
  });
  FakeWorker.host = recordingHost(library, undefined, opened("<opml><body>", "s.opml")).host;
  const refusal = await openHostOpml(openOptions, start, unused).catch((error: unknown) => error);
  expect(refusal).toBeInstanceOf(OpmlFormatError);
  expect((refusal as Error).message).toBe(OPML_MESSAGES.invalid);
});

test("an OPML list still being read when the bound runs out ends the worker with the refusal of a list too large", async () => {
  const silent: BackupWorker & { terminated: boolean } = {
    terminated: false,
    postMessage: () =>
      setTimeout(() => listener?.({ data: { kind: "opened", name: "huge.opml" } } as MessageEvent<BackupReplyMessage>), 0),
    addEventListener: (type: string, handler: never) => void (type === "message" && (listener = handler)),
    terminate: () => void (silent.terminated = true),
  };
  let listener: ((event: MessageEvent<BackupReplyMessage>) => void) | null = null;
  let reading = 0;
  const refusal = await openHostOpml({ ...openOptions, reading: () => void (reading += 1) }, () => silent, unused, 30).catch(
    (error: unknown) => error,
  );
  expect(refusal).toBeInstanceOf(OpmlFormatError);
  expect((refusal as Error).message).toBe(OPML_MESSAGES.tooDeep);
  expect(reading).toBe(1);
  expect(silent.terminated).toBe(true);
});

test("without workers the same work runs in the page", async () => {
  const text = buildBackupDocument(library, NOW);
  const { host, writes } = recordingHost(library, undefined, opened(text));
  expect(await openHostBackup(openOptions, () => null, host)).toMatchObject({ name: "b.kavribackup", library });
  expect(await writeHostBackup(target, options, () => null, host)).toBe("/saved/backup.kavribackup");
  expect(writes.map((write) => write.text)).toEqual([text]);
});
