import { buildCheckedBackup, readBackup, answerBackupJob } from "./backupJobs";
import type { BackupJob, BackupReply, BackupWorker } from "./backupJobs";
import { BACKUP_MESSAGES, BackupFormatError, buildBackupDocument } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import { BackupNotRestorable } from "./restorableBackup";
import { makeArticle, makeFeed } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";

/** A worker that answers on a later task, as a real one does, with its jobs and replies copied as messages are. */
class FakeWorker implements BackupWorker {
  static made: FakeWorker[] = [];
  readonly jobs: BackupJob[] = [];
  terminated = false;
  private listener: ((event: MessageEvent<BackupReply>) => void) | null = null;

  constructor() {
    FakeWorker.made.push(this);
  }

  postMessage(job: BackupJob): void {
    const copied = structuredClone(job);
    this.jobs.push(copied);
    setTimeout(() => this.listener?.({ data: structuredClone(answerBackupJob(copied)) } as MessageEvent<BackupReply>), 0);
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
  expect(FakeWorker.made[0]!.jobs.map((job) => job.kind)).toEqual(["build"]);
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

test("a backup is read back in the worker; without workers the same work runs in the page", async () => {
  const text = buildBackupDocument(library, NOW);
  expect(await readBackup(text, NOW, start)).toEqual(library);
  expect(FakeWorker.made[0]!.jobs.map((job) => job.kind)).toEqual(["read"]);
  expect(await readBackup(text, NOW, () => null)).toEqual(library);
  expect(await buildCheckedBackup(library, NOW, "ru", () => null)).toBe(text);
});
