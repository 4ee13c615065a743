import { backupWorkerSide, buildCheckedBackup, readBackup } from "./backupJobs";
import type { BackupJobMessage, BackupReplyMessage, BackupWorker } from "./backupJobs";
import { BACKUP_MESSAGES, BackupFormatError, buildBackupDocument } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import { BackupNotRestorable } from "./restorableBackup";
import { makeArticle, makeFeed } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";

/** A worker that answers on later tasks, as a real one does, its messages copied as messages are. */
class FakeWorker implements BackupWorker {
  static made: FakeWorker[] = [];
  readonly kinds: string[] = [];
  terminated = false;
  private listener: ((event: MessageEvent<BackupReplyMessage>) => void) | null = null;
  private readonly side = backupWorkerSide((reply) =>
    setTimeout(() => this.listener?.({ data: structuredClone(reply) } as MessageEvent<BackupReplyMessage>), 0),
  );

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

test("the backup is built and checked in a worker of its own, which ends with the job", async () => {
  const text = await buildCheckedBackup(library, NOW, "ru", start);
  expect(text).toBe(buildBackupDocument(library, NOW));
  expect(FakeWorker.made).toHaveLength(1);
  expect(FakeWorker.made[0]!.kinds).toEqual(["build", "articles", "end"]);
  expect(FakeWorker.made[0]!.terminated).toBe(true);
});

test("a refusal and a reader's fault come back from the worker as what they were", async () => {
  const local = { ...library, feeds: [makeFeed("a", { url: "http://intranet/rss" })] };
  const refusal = await buildCheckedBackup(local, NOW, "ru", start).catch((error: unknown) => error);
  expect(refusal).toBeInstanceOf(BackupNotRestorable);
  expect((refusal as Error).message).toContain(BACKUP_MESSAGES.feedAddress);

  const damaged = JSON.parse(buildBackupDocument(library, NOW));
  damaged.data.feeds[0].etag = null;
  const fault = await readBackup(JSON.stringify(damaged), NOW, start).catch((error: unknown) => error);
  expect(fault).toBeInstanceOf(BackupFormatError);
  expect(fault).toMatchObject({ message: "В резервной копии повреждено поле «etag».", field: "etag" });
  expect(FakeWorker.made.every((worker) => worker.terminated)).toBe(true);
});

test("a library goes to the worker and comes back in parts, one message each", async () => {
  const many: BackupLibrary = {
    ...library,
    articles: Array.from({ length: 2500 }, (_, index) =>
      makeArticle(`n${index}`, "a", { readerHtml: "<p>" + "ж".repeat(900) + "</p>" }),
    ),
  };
  const text = await buildCheckedBackup(many, NOW, "ru", start);
  expect(FakeWorker.made[0]!.kinds).toEqual(["build", "articles", "articles", "articles", "end"]);
  expect(await readBackup(text, NOW, start)).toEqual(many);
  expect(FakeWorker.made[1]!.kinds.filter((kind) => kind === "text").length).toBe(Math.ceil(text.length / (2 * 1024 * 1024)));
});

test("a backup is read back in the worker; without workers the same work runs in the page", async () => {
  const text = buildBackupDocument(library, NOW);
  expect(await readBackup(text, NOW, start)).toEqual(library);
  expect(FakeWorker.made[0]!.kinds).toEqual(["read", "text", "end"]);
  expect(await readBackup(text, NOW, () => null)).toEqual(library);
  expect(await buildCheckedBackup(library, NOW, "ru", () => null)).toBe(text);
});
