import { backupWorkerSide, readBackup, writeHostBackup } from "./backupJobs";
import type { BackupHost, BackupJobMessage, BackupReplyMessage, BackupTarget, BackupWorker } from "./backupJobs";
import { BACKUP_MESSAGES, BackupFormatError, buildBackupDocument } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import { BackupNotRestorable } from "./restorableBackup";
import { makeArticle, makeFeed } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";
import type { Theme } from "../library/records";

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

/** A host that holds LOADED as its library and keeps what is written to it. */
function recordingHost(loaded: Omit<BackupLibrary, "theme"> & { theme: Theme | null }, loadFails?: Error) {
  const writes: { target: BackupTarget; text: string }[] = [];
  const host: BackupHost = {
    loadLibrary: () =>
      loadFails
        ? Promise.reject(loadFails)
        : Promise.resolve({ ...loaded, backup: { automatic: false, directory: "", lastBackupAt: null } }),
    write: (target, text) => {
      writes.push({ target, text });
      return Promise.resolve("/saved/backup.kavribackup");
    },
  };
  return { host, writes };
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
  loadLibrary: () => Promise.reject(new Error("the page's host is not used while a worker runs")),
  write: () => Promise.reject(new Error("the page's host is not used while a worker runs")),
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
  const fault = await readBackup(JSON.stringify(damaged), NOW, start).catch((error: unknown) => error);
  expect(fault).toBeInstanceOf(BackupFormatError);
  expect(fault).toMatchObject({ message: "В резервной копии повреждено поле «etag».", field: "etag" });
  expect(FakeWorker.made.every((worker) => worker.terminated)).toBe(true);
});

test("a backup text goes to the worker in parts, one message each, and its library comes back in parts", async () => {
  const many: BackupLibrary = {
    ...library,
    articles: Array.from({ length: 2500 }, (_, index) =>
      makeArticle(`n${index}`, "a", { readerHtml: "<p>" + "ж".repeat(900) + "</p>" }),
    ),
  };
  const text = buildBackupDocument(many, NOW);
  expect(await readBackup(text, NOW, start)).toEqual(many);
  expect(FakeWorker.made[0]!.kinds.filter((kind) => kind === "text").length).toBe(Math.ceil(text.length / (2 * 1024 * 1024)));
  expect(FakeWorker.made[0]!.heard.filter((kind) => kind === "articles").length).toBe(3);
});

test("a backup is read back in the worker; without workers the same work runs in the page", async () => {
  const text = buildBackupDocument(library, NOW);
  expect(await readBackup(text, NOW, start)).toEqual(library);
  expect(FakeWorker.made[0]!.kinds).toEqual(["read", "text", "end"]);
  expect(await readBackup(text, NOW, () => null)).toEqual(library);
  const { host, writes } = recordingHost(library);
  expect(await writeHostBackup(target, options, () => null, host)).toBe("/saved/backup.kavribackup");
  expect(writes.map((write) => write.text)).toEqual([text]);
});
