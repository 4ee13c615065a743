// The data dialog's controller over a fake host and a real persistence driver, as the flows' tests
// share it: the rig, the clock and a small library.
import { FakeHost } from "../host/fakeHost";
import { HostClient } from "../host/hostClient";
import { LibraryStore } from "../library/libraryStore";
import { PersistenceDriver } from "../persistence/persistenceDriver";
import { Toasts } from "../feedback/toasts";
import { Confirmations } from "../feedback/confirmation";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";
import type { Feed, Snapshot } from "../library/records";
import { DataController } from "./dataController";
import { backupWorkerSide } from "./backupJobs";
import { backupLibraryOfAnswer, backupWriteCall } from "./pageSchemeBackupHost";
import type { BackupHost, BackupJobMessage, BackupReplyMessage, StartBackupWorker } from "./backupJobs";
import { wholeText } from "./restorableBackup";
import { normalizeLoadedState } from "../library/loadedState";
import { SystemClock } from "../clock/clock";
import { FakeClock } from "../clock/fakeClock";

export const NOW = new Date("2026-03-10T08:00:00.000Z");

export interface Rig {
  host: FakeHost;
  store: LibraryStore;
  persistence: PersistenceDriver;
  toasts: Toasts;
  confirmations: Confirmations;
  data: DataController;
  refreshed: Feed[][];
  invalidations: number;
  shown: number;
  clock: FakeClock;
}

/** A stand-in for the page's local storage, where the day of a refused automatic backup stays. */
export function memoryStorage(): Map<string, string> & Pick<Storage, "getItem" | "setItem"> {
  const map = new Map<string, string>() as Map<string, string> & Pick<Storage, "getItem" | "setItem">;
  map.getItem = (key) => map.get(key) ?? null;
  map.setItem = (key, value) => void map.set(key, value);
  return map;
}

export async function rig(
  initial: Partial<Snapshot> = {},
  refusals = memoryStorage(),
  startBackupWorker: StartBackupWorker = () => null,
): Promise<Rig> {
  const host = new FakeHost();
  host.on("write_automatic_backup", () => null);
  host.on("choose_backup_directory", () => null);
  await host.invoke("save_persisted_state", { state: makeSnapshot(initial) });
  host.calls.length = 0;
  const store = new LibraryStore(makeSnapshot());
  const persistence = new PersistenceDriver(new HostClient(host, new SystemClock()), store, new SystemClock(), {
    delayMs: 5,
    prefersDark: () => false,
  });
  await persistence.startupLoad();
  const toasts = new Toasts();
  const confirmations = new Confirmations();
  const clock = new FakeClock(NOW);
  let ids = 0;
  const rigged: Rig = {
    host,
    store,
    persistence,
    toasts,
    confirmations,
    refreshed: [],
    invalidations: 0,
    shown: 0,
    clock,
    data: null as unknown as DataController,
  };
  rigged.data = new DataController({
    store,
    host: new HostClient(host, new SystemClock()),
    persistence,
    toasts,
    confirmations,
    invalidateFetches: () => void (rigged.invalidations += 1),
    refreshFeeds: async (feeds) => void rigged.refreshed.push([...feeds]),
    showAllArticles: () => void (rigged.shown += 1),
    fitPanes: (ui) => ({ ...ui, articlesPaneWidth: Math.min(ui.articlesPaneWidth, 400) }),
    clock,
    newId: () => `id-${(ids += 1)}`,
    refusals,
    startBackupWorker,
  });
  return rigged;
}

/** The text a manual backup of R's library hands the host. */
export async function backupTextOf(r: Rig): Promise<string> {
  let saved = "";
  r.host.on("save_export_file", (args) => ((saved = String(args!.content)), "/saved"));
  await r.data.saveBackup();
  expect(r.data.get().error).toBe("");
  return saved;
}

export const library = {
  folders: [makeFolder("f1", "Новости", 0)],
  feeds: [makeFeed("a", { folderId: "f1" }), makeFeed("b")],
  articles: [makeArticle("1", "a", { content: "body one" }), makeArticle("2", "b", { favoriteAt: "2026-01-01T00:00:00.000Z" })],
};

/** Keeps the flows' logged failures out of the test output, in the file that calls it. */
export function quietConsole(): void {
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());
}

/**
 * A backup worker that runs the worker's own side over the fake host, its messages copied as
 * messages are; it keeps the kinds of the jobs posted to it and of the replies it made.
 */
export function recordingWorker() {
  const jobs: string[] = [];
  const heard: string[] = [];
  let workerHost: BackupHost | null = null;
  const start: StartBackupWorker = () => {
    let listener: ((event: MessageEvent<BackupReplyMessage>) => void) | null = null;
    const side = backupWorkerSide(
      (reply) =>
        setTimeout(() => {
          heard.push(reply.kind);
          listener?.({ data: structuredClone(reply) } as MessageEvent<BackupReplyMessage>);
        }, 0),
      () => workerHost,
    );
    return {
      postMessage: (message: BackupJobMessage) => {
        jobs.push(message.kind);
        side(structuredClone(message));
      },
      addEventListener: (type: string, handler: never) => void (type === "message" && (listener = handler)),
      terminate: () => undefined,
    };
  };
  /** The worker reaches HOST by its own client, as the real one reaches the host by the page scheme. */
  const reach = (host: FakeHost) => {
    const client = new HostClient(host, new SystemClock());
    workerHost = {
      loadLibrary: async () => normalizeLoadedState(await client.loadPersistedState(true), "RU", NOW.toISOString()),
      loadLibraryWithoutCopies: async () => backupLibraryOfAnswer(await host.invoke("load_backup_library", {}), "RU", NOW),
      write: (target, text) => {
        const { command, args } = backupWriteCall(target, text);
        return host.invoke(command, { ...args, content: wholeText(text) });
      },
      openFile: (kind) => client.openImportFile(kind),
      saveLibrary: (snapshot) => client.savePersistedState(snapshot),
    };
  };
  return { start, jobs, heard, reach };
}
