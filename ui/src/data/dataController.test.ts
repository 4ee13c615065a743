// @vitest-environment jsdom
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
import type { BackupHost, BackupJobMessage, BackupReplyMessage, StartBackupWorker } from "./backupJobs";
import { normalizeLoadedState } from "../library/loadedState";
import { AUTOMATIC_BACKUP_INTERVAL_MS, automaticBackupDue, automaticBackupWanted } from "./automaticBackup";
import { parseBackupDocument } from "./backupFormat";
import { buildOpmlDocument } from "./opmlExchange";
import { ensureRestorable, IMPORT_LIMIT_BYTES, utf8Length } from "./restorableBackup";

const NOW = new Date("2026-03-10T08:00:00.000Z");

interface Rig {
  host: FakeHost;
  store: LibraryStore;
  persistence: PersistenceDriver;
  toasts: Toasts;
  confirmations: Confirmations;
  data: DataController;
  refreshed: Feed[][];
  invalidations: number;
  shown: number;
  clock: { now: Date };
}

/** A stand-in for the page's local storage, where the day of a refused automatic backup stays. */
function memoryStorage(): Map<string, string> & Pick<Storage, "getItem" | "setItem"> {
  const map = new Map<string, string>() as Map<string, string> & Pick<Storage, "getItem" | "setItem">;
  map.getItem = (key) => map.get(key) ?? null;
  map.setItem = (key, value) => void map.set(key, value);
  return map;
}

async function rig(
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
  const persistence = new PersistenceDriver(new HostClient(host), store, { delayMs: 5, prefersDark: () => false });
  await persistence.startupLoad();
  const toasts = new Toasts();
  const confirmations = new Confirmations();
  const clock = { now: NOW };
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
    host: new HostClient(host),
    persistence,
    toasts,
    confirmations,
    invalidateFetches: () => void (rigged.invalidations += 1),
    refreshFeeds: async (feeds) => void rigged.refreshed.push([...feeds]),
    showAllArticles: () => void (rigged.shown += 1),
    fitPanes: (ui) => ({ ...ui, articlesPaneWidth: Math.min(ui.articlesPaneWidth, 400) }),
    now: () => clock.now,
    newId: () => `id-${(ids += 1)}`,
    refusals,
    startBackupWorker,
  });
  return rigged;
}

/** The text a manual backup of R's library hands the host. */
async function backupTextOf(r: Rig): Promise<string> {
  let saved = "";
  r.host.on("save_export_file", (args) => ((saved = String(args!.content)), "/saved"));
  await r.data.saveBackup();
  expect(r.data.get().error).toBe("");
  return saved;
}

const library = {
  folders: [makeFolder("f1", "Новости", 0)],
  feeds: [makeFeed("a", { folderId: "f1" }), makeFeed("b")],
  articles: [makeArticle("1", "a", { content: "body one" }), makeArticle("2", "b", { favoriteAt: "2026-01-01T00:00:00.000Z" })],
};

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe("the automatic backup's due logic", () => {
  const now = Date.parse("2026-03-10T08:00:00.000Z");
  const settings = (lastBackupAt: string | null) => ({ automatic: true, directory: "/b", lastBackupAt });
  test.each<[string, string | null, boolean]>([
    ["never made", null, true],
    ["unreadable", "last week", true],
    ["23:59:59.999 ago", new Date(now - AUTOMATIC_BACKUP_INTERVAL_MS + 1).toISOString(), false],
    ["exactly 24 hours ago", new Date(now - AUTOMATIC_BACKUP_INTERVAL_MS).toISOString(), true],
    ["in the future", new Date(now + 3_600_000).toISOString(), false],
  ])("a last backup %s: due %s", (_name, last, due) => {
    expect(automaticBackupDue(settings(last), now)).toBe(due);
  });

  test("a future time holds the next backup until 24 hours after it", () => {
    const future = new Date(now + 3_600_000).toISOString();
    expect(automaticBackupDue(settings(future), now + AUTOMATIC_BACKUP_INTERVAL_MS + 3_599_999)).toBe(false);
    expect(automaticBackupDue(settings(future), now + AUTOMATIC_BACKUP_INTERVAL_MS + 3_600_000)).toBe(true);
  });

  test.each<[string, boolean, boolean, boolean, boolean, string, boolean]>([
    ["all set", true, true, false, true, "/b", true],
    ["before the boot", false, true, false, true, "/b", false],
    ["persistence off", true, false, false, true, "/b", false],
    ["one running", true, true, true, true, "/b", false],
    ["automatic off", true, true, false, false, "/b", false],
    ["no folder", true, true, false, true, "", false],
  ])("wanted when %s", (_name, booted, on, running, automatic, directory, wanted) => {
    expect(automaticBackupWanted({ automatic, directory, lastBackupAt: null }, booted, on, running)).toBe(wanted);
  });
});

test("a backup is read from the host, built and written by the backup worker; the page only hears the answer", async () => {
  const jobs: string[] = [];
  const heard: string[] = [];
  let workerHost: BackupHost | null = null;
  const worker: StartBackupWorker = () => {
    let listener: ((event: MessageEvent<BackupReplyMessage>) => void) | null = null;
    const side = backupWorkerSide(
      (reply) => setTimeout(() => listener?.({ data: reply } as MessageEvent<BackupReplyMessage>), 0),
      () => workerHost,
    );
    return {
      postMessage: (message: BackupJobMessage) => {
        jobs.push(message.kind);
        side(structuredClone(message));
      },
      addEventListener: (type: string, handler: never) =>
        void (
          type === "message" &&
          (listener = (event) => {
            heard.push(event.data.kind);
            (handler as (event: MessageEvent<BackupReplyMessage>) => void)(event);
          })
        ),
      terminate: () => undefined,
    };
  };
  const r = await rig(library, memoryStorage(), worker);
  const client = new HostClient(r.host);
  workerHost = {
    loadLibrary: async () => normalizeLoadedState(await client.loadPersistedState(true), "RU"),
    write: (target, text) =>
      target.command === "save_export_file"
        ? client.saveExportFile("backup", target.suggestedName, text)
        : Promise.reject(new Error("not here")),
  };
  let saved = "";
  r.host.on("save_export_file", (args) => ((saved = String(args!.content)), "/saved"));
  await r.data.saveBackup();
  expect(r.data.get().error).toBe("");
  expect(heard).toEqual(["loaded", "writing", "written", "done"]);
  expect(r.toasts.get().plain).toBe("Полная резервная копия сохранена.");
  expect(parseBackupDocument(saved).articles.map((article) => article.content)).toContain("body one");
  heard.length = 0;
  r.host.on("open_import_file", () => ({ path: "/x/b.kavribackup", name: "b.kavribackup", content: saved }));
  const restoring = r.data.restoreBackup();
  await vi.waitFor(() => expect(r.confirmations.current()).not.toBeNull());
  r.confirmations.answer(true);
  await restoring;
  expect(r.data.get().error).toBe("");
  expect(jobs).toEqual(["write", "read", "text", "end"]);
});

describe("the daily automatic backup", () => {
  test("writes into the folder once, then not again within 24 hours", async () => {
    const r = await rig({ ...library, backup: { automatic: true, directory: "/backups", lastBackupAt: null } });
    await r.data.checkAutomaticBackup();
    const writes = r.host.callsOf("write_automatic_backup");
    expect(writes).toHaveLength(1);
    expect(writes[0]!.args).toMatchObject({ directory: "/backups", fileName: "kavri-auto-2026-03-10T08-00-00-000Z.kavribackup" });
    expect(parseBackupDocument(String(writes[0]!.args!.content)).articles.map((a) => a.content)).toContain("body one");
    expect(r.store.get().backup.lastBackupAt).toBe(NOW.toISOString());
    expect(r.toasts.get().plain).toBe("Автоматическая резервная копия создана.");
    r.clock.now = new Date(NOW.getTime() + AUTOMATIC_BACKUP_INTERVAL_MS - 1);
    await r.data.checkAutomaticBackup();
    expect(r.host.callsOf("write_automatic_backup")).toHaveLength(1);
  });

  test("a failed write keeps the last time, tells through a toast, and the next check tries again", async () => {
    const r = await rig({ ...library, backup: { automatic: true, directory: "/gone", lastBackupAt: null } });
    r.host.failNext("write_automatic_backup", "Папка автоматических копий недоступна.");
    await r.data.checkAutomaticBackup();
    expect(r.store.get().backup.lastBackupAt).toBeNull();
    expect(r.toasts.get().plain).toBe("Не удалось создать автоматическую резервную копию.");
    expect(r.data.get().error).toBe("");
    await r.data.checkAutomaticBackup();
    expect(r.host.callsOf("write_automatic_backup")).toHaveLength(2);
  });

  test("a library refused as a backup is not tried again, nor rebuilt, until the next day's check, also after a reload", async () => {
    const refusals = memoryStorage();
    // A feed address the reader refuses makes every backup of this library unrestorable.
    const refused = { ...library, feeds: [...library.feeds, makeFeed("c", { url: "http://intranet/feed" })] };
    const r = await rig({ ...refused, backup: { automatic: true, directory: "/b", lastBackupAt: null } }, refusals);
    const loads = () => r.host.callsOf("load_persisted_state").length;
    await r.data.checkAutomaticBackup();
    expect(r.toasts.get().plain).toBe(
      "Резервная копия не сохранена: KAVRI не смогла бы её восстановить. В резервной копии найден источник с некорректным адресом. " +
        "Автоматическая копия будет снова создана не раньше завтрашнего дня.",
    );
    const afterFirst = loads();
    r.toasts.showToast("");
    r.clock.now = new Date(NOW.getTime() + 3_600_000);
    await r.data.checkAutomaticBackup();
    await r.data.checkAutomaticBackup();
    expect(loads()).toBe(afterFirst);
    expect(r.toasts.get().plain).toBeNull();

    const reloaded = await rig({ ...refused, backup: { automatic: true, directory: "/b", lastBackupAt: null } }, refusals);
    reloaded.clock.now = r.clock.now;
    const reloadedLoads = reloaded.host.callsOf("load_persisted_state").length;
    await reloaded.data.checkAutomaticBackup();
    expect(reloaded.host.callsOf("load_persisted_state")).toHaveLength(reloadedLoads);

    reloaded.clock.now = new Date(NOW.getTime() + 86_400_000);
    await reloaded.data.checkAutomaticBackup();
    expect(reloaded.host.callsOf("load_persisted_state").length).toBeGreaterThan(reloadedLoads);
    expect(reloaded.host.callsOf("write_automatic_backup")).toHaveLength(0);
  });

  test("two checks at once make one backup", async () => {
    const r = await rig({ ...library, backup: { automatic: true, directory: "/b", lastBackupAt: null } });
    await Promise.all([r.data.checkAutomaticBackup(), r.data.checkAutomaticBackup()]);
    expect(r.host.callsOf("write_automatic_backup")).toHaveLength(1);
  });
});

describe("manual backups", () => {
  test("saving builds from the store after the pending change and tells when saved", async () => {
    const r = await rig(library);
    r.store.update((state) => ({ ...state, feeds: state.feeds.map((feed) => ({ ...feed, name: "Renamed " + feed.id })) }));
    r.host.on("save_export_file", () => "/home/u/kavri-backup.kavribackup");
    await r.data.saveBackup();
    const [call] = r.host.callsOf("save_export_file");
    expect(call!.args).toMatchObject({ kind: "backup", suggestedName: "kavri-backup-2026-03-10T08-00-00-000Z.kavribackup" });
    expect(parseBackupDocument(String(call!.args!.content)).feeds.map((feed) => feed.name)).toEqual(["Renamed a", "Renamed b"]);
    expect(r.toasts.get().plain).toBe("Полная резервная копия сохранена.");
    expect(r.data.get().operation).toBeNull();
  });

  test("a cancelled save says nothing", async () => {
    const r = await rig(library);
    r.host.on("save_export_file", () => null);
    await r.data.saveBackup();
    expect(r.toasts.get().plain).toBeNull();
    expect(r.data.get().error).toBe("");
  });

  test("a library the restore would refuse is not saved: the dialog tells why", async () => {
    const r = await rig({ ...library, feeds: [makeFeed("a", { url: "http://192.168.0.2/feed.xml" })], articles: [] });
    r.host.on("save_export_file", () => "/x.kavribackup");
    await r.data.saveBackup();
    expect(r.host.callsOf("save_export_file")).toHaveLength(0);
    expect(r.data.get().error).toBe(
      "Резервная копия не сохранена: KAVRI не смогла бы её восстановить. В резервной копии найден источник с некорректным адресом.",
    );
  });

  test("in English the refusal reads in English", async () => {
    const r = await rig({ feeds: [makeFeed("a", { url: "http://intranet/feed" })] });
    r.store.update((state) => ({ ...state, ui: { ...state.ui, locale: "en" } }));
    await r.data.saveBackup();
    expect(r.data.get().error).toBe("The backup was not saved: KAVRI could not restore it (a record of the library is damaged).");
    r.store.update((state) => ({ ...state, feeds: [makeFeed("a", { etag: "e".repeat(9000) })] }));
    await r.persistence.persistNow();
    await r.data.saveBackup();
    expect(r.data.get().error).toBe(
      "The backup was not saved: KAVRI could not restore it (the field “etag” of a record is damaged or too long).",
    );
  });

  test("over 128 MiB of UTF-8 is refused before anything is written", () => {
    expect(utf8Length("aж€😀")).toBe(1 + 2 + 3 + 4);
    expect(utf8Length("\ud800x")).toBe(4);
    const text = "ж".repeat(IMPORT_LIMIT_BYTES / 2 + 1);
    expect(() => ensureRestorable(text, "ru")).toThrow(
      "Резервная копия больше 128 МБ: KAVRI не сможет её открыть, поэтому она не сохранена.",
    );
  });

  test("creating a backup now writes into the folder and moves the next automatic one by 24 hours", async () => {
    const r = await rig({ ...library, backup: { automatic: false, directory: "/b", lastBackupAt: null } });
    await r.data.createBackupNow();
    expect(r.host.callsOf("write_automatic_backup")[0]!.args).toMatchObject({ directory: "/b" });
    expect(r.store.get().backup).toEqual({ automatic: false, directory: "/b", lastBackupAt: NOW.toISOString() });
    expect(r.toasts.get().plain).toBe("Резервная копия в выбранной папке создана.");
  });

  test("creating a backup now without a folder asks for one; cancelling ends silently", async () => {
    const r = await rig(library);
    r.host.on("choose_backup_directory", () => null);
    await r.data.createBackupNow();
    expect(r.host.callsOf("write_automatic_backup")).toHaveLength(0);
    expect(r.data.get().error).toBe("");
    r.host.on("choose_backup_directory", () => "/chosen");
    await r.data.createBackupNow();
    expect(r.store.get().backup.directory).toBe("/chosen");
  });

  test("a new folder while automatic backups are on makes a backup into it at once", async () => {
    const r = await rig({ ...library, backup: { automatic: true, directory: "/old", lastBackupAt: NOW.toISOString() } });
    r.host.on("choose_backup_directory", () => "/new");
    expect(await r.data.chooseBackupFolder(false)).toBe(true);
    expect(r.store.get().backup).toEqual({ automatic: true, directory: "/new", lastBackupAt: null });
    await r.data.checkAutomaticBackup();
    expect(r.host.callsOf("write_automatic_backup")[0]!.args).toMatchObject({ directory: "/new" });
    expect(r.store.get().backup.lastBackupAt).toBe(NOW.toISOString());
  });

  test("switching automatic backups on without a folder asks for one; cancelled, they stay off", async () => {
    const r = await rig(library);
    r.host.on("choose_backup_directory", () => null);
    await r.data.setAutomaticBackup(true);
    expect(r.store.get().backup.automatic).toBe(false);
    r.host.on("choose_backup_directory", () => "/b");
    await r.data.setAutomaticBackup(true);
    expect(r.store.get().backup).toMatchObject({ automatic: true, directory: "/b" });
    await r.data.setAutomaticBackup(false);
    expect(r.store.get().backup).toMatchObject({ automatic: false, directory: "/b" });
  });
});

describe("restoring a backup", () => {
  async function withBackupFile(r: Rig, content: string, name = "old.kavribackup") {
    r.host.on("open_import_file", () => ({ path: `/x/${name}`, name, content }));
  }

  async function answer(r: Rig, yes: boolean) {
    await vi.waitFor(() => expect(r.confirmations.current()).not.toBeNull());
    const request = r.confirmations.current()!;
    r.confirmations.answer(yes);
    return request;
  }

  test("asks with the file's counts, writes the whole snapshot and replaces the library", async () => {
    const source = await rig(library);
    source.host.on("save_export_file", () => "/saved");
    await source.data.saveBackup();
    const content = String(source.host.callsOf("save_export_file")[0]!.args!.content);

    const r = await rig({ feeds: [makeFeed("other")], backup: { automatic: false, directory: "", lastBackupAt: null } });
    await withBackupFile(r, content);
    const restoring = r.data.restoreBackup();
    const request = await answer(r, true);
    await restoring;
    expect(request).toMatchObject({
      title: "ВОССТАНОВЛЕНИЕ ДАННЫХ",
      message: "Восстановить данные из «old.kavribackup»?\n\nИсточники: 2\nПубликации: 2\n\nТекущая лента будет заменена.",
      confirmLabel: "ВОССТАНОВИТЬ",
      danger: true,
    });
    expect(r.host.callsOf("save_persisted_state")).toHaveLength(1);
    expect(r.store.get().feeds.map((feed) => feed.id)).toEqual(["a", "b"]);
    expect([...r.host.feeds.keys()].sort()).toEqual(["a", "b"]);
    expect(r.host.callsOf("write_automatic_backup")).toHaveLength(0);
    expect(r.invalidations).toBe(1);
    expect(r.shown).toBe(1);
    expect(r.toasts.get().plain).toBe("Резервная копия восстановлена.");
    expect(r.store.get().ui.articlesPaneWidth).toBe(400);
  });

  test("with a backup folder a before-restore backup goes there first, even with automatic backups off", async () => {
    const source = await rig(library);
    const content = await backupTextOf(source);
    const r = await rig({ feeds: [makeFeed("mine")], backup: { automatic: false, directory: "/b", lastBackupAt: null } });
    await withBackupFile(r, content);
    const restoring = r.data.restoreBackup();
    await answer(r, true);
    await restoring;
    const [before] = r.host.callsOf("write_automatic_backup");
    expect(before!.args).toMatchObject({
      directory: "/b",
      fileName: "kavri-before-restore-2026-03-10T08-00-00-000Z.kavribackup",
    });
    expect(parseBackupDocument(String(before!.args!.content)).feeds.map((feed) => feed.id)).toEqual(["mine"]);
    expect(r.store.get().backup.lastBackupAt).toBeNull();
  });

  test("a failed before-restore backup asks, with the reason, whether to restore without it", async () => {
    const content = await backupTextOf(await rig(library));
    for (const goOn of [false, true]) {
      const r = await rig({ feeds: [makeFeed("mine")], backup: { automatic: false, directory: "/gone", lastBackupAt: null } });
      await withBackupFile(r, content);
      r.host.failNext("write_automatic_backup", "Папка автоматических копий недоступна.");
      const restoring = r.data.restoreBackup();
      await answer(r, true);
      await vi.waitFor(() => expect(r.confirmations.current()?.title).toBe("РЕЗЕРВНАЯ КОПИЯ НЕ СОЗДАНА"));
      expect(r.data.get().progress).toBe("");
      const question = await answer(r, goOn);
      await restoring;
      expect(question).toMatchObject({
        title: "РЕЗЕРВНАЯ КОПИЯ НЕ СОЗДАНА",
        confirmLabel: "ВОССТАНОВИТЬ БЕЗ КОПИИ",
        danger: true,
      });
      expect(question.message).toContain("Папка автоматических копий недоступна.");
      expect(r.data.get().error).toBe("");
      expect(r.host.callsOf("save_persisted_state")).toHaveLength(goOn ? 1 : 0);
      expect(r.store.get().feeds.map((feed) => feed.id)).toEqual(goOn ? ["a", "b"] : ["mine"]);
    }
  });

  test("a library that cannot be backed up can still be restored over", async () => {
    const content = await backupTextOf(await rig(library));
    const r = await rig({
      feeds: [makeFeed("mine", { url: "http://intranet/feed" })],
      backup: { automatic: false, directory: "/b", lastBackupAt: null },
    });
    await withBackupFile(r, content);
    const restoring = r.data.restoreBackup();
    await answer(r, true);
    const question = await answer(r, true);
    await restoring;
    expect(question.message).toContain("В резервной копии найден источник с некорректным адресом.");
    expect(r.host.callsOf("write_automatic_backup")).toHaveLength(0);
    expect(r.store.get().feeds.map((feed) => feed.id)).toEqual(["a", "b"]);
  });

  test("refusing the question, a damaged file or a refused snapshot leave the library as it was", async () => {
    const content = await backupTextOf(await rig(library));
    const r = await rig({ feeds: [makeFeed("mine")] });
    await withBackupFile(r, content);
    const refused = r.data.restoreBackup();
    await answer(r, false);
    await refused;
    await withBackupFile(r, "{ not json");
    await r.data.restoreBackup();
    expect(r.data.get().error).toBe("Файл не является резервной копией KAVRI.");
    await withBackupFile(r, content);
    r.host.failNext("save_persisted_state", "folder names must be unique");
    const failing = r.data.restoreBackup();
    await answer(r, true);
    await failing;
    expect(r.data.get().error).toBe("folder names must be unique");
    expect(r.store.get().feeds.map((feed) => feed.id)).toEqual(["mine"]);
  });

  test("one operation at a time: a second start while one runs does nothing", async () => {
    const r = await rig(library);
    const release = r.host.hold("open_import_file");
    r.host.on("open_import_file", () => null);
    const first = r.data.restoreBackup();
    await vi.waitFor(() => expect(r.data.get().operation).toBe("backup-import"));
    await r.data.saveBackup();
    expect(r.host.callsOf("save_export_file")).toHaveLength(0);
    expect(r.data.closeDialog()).toBe(false);
    release();
    await first;
    expect(r.data.get().operation).toBeNull();
  });
});

describe("OPML", () => {
  test("export: the subscribed feeds by folder, and a refusal with none", async () => {
    const r = await rig(library);
    r.host.on("save_export_file", () => "/subs.opml");
    await r.data.exportOpml();
    const [call] = r.host.callsOf("save_export_file");
    expect(call!.args).toMatchObject({ kind: "opml", suggestedName: "kavri-subscriptions-2026-03-10.opml" });
    expect(r.toasts.get().plain).toBe("Подписки экспортированы в OPML.");
    const empty = await rig();
    await empty.data.exportOpml();
    expect(empty.data.get().error).toBe("В ленте пока нет подписок для экспорта.");
  });

  test("import into an empty library: folders made once per path, feeds added, then refreshed", async () => {
    const source = await rig({
      folders: [makeFolder("t", "Tech / News", 0)],
      feeds: [
        makeFeed("x", { name: "X", url: "https://x.example/rss", folderId: "t" }),
        makeFeed("y", { name: "Y", url: "https://y.example/rss", folderId: "t" }),
        makeFeed("z", { name: "Z", url: "https://z.example/rss" }),
      ],
    });
    const text = buildOpmlDocument(source.store.get().feeds, source.store.get().folders, "ru");
    const r = await rig();
    r.data.openDialog();
    r.host.on("open_import_file", () => ({ path: "/s.opml", name: "s.opml", content: text }));
    await r.data.importOpml();
    const state = r.store.get();
    expect(state.folders.map((folder) => folder.name)).toEqual(["Tech / News"]);
    expect(state.feeds.map((feed) => [feed.name, feed.url, feed.folderId !== "", feed.status])).toEqual([
      ["Z", "https://z.example/rss", false, "refreshing"],
      ["X", "https://x.example/rss", true, "refreshing"],
      ["Y", "https://y.example/rss", true, "refreshing"],
    ]);
    expect(r.refreshed.map((feeds) => feeds.length)).toEqual([3]);
    expect(r.data.get().open).toBe(false);
    expect(r.toasts.get().plain).toBe("Импортировано и обновлено источников: 3.");
  });

  test("import of feeds already followed fails; one held only for its saved articles is added again", async () => {
    const text = buildOpmlDocument([makeFeed("a", { url: "https://A.example/rss" })], [], "ru");
    const r = await rig({ feeds: [makeFeed("a", { url: "https://a.example/rss" })] });
    r.host.on("open_import_file", () => ({ path: "/s.opml", name: "s.opml", content: text }));
    await r.data.importOpml();
    expect(r.data.get().error).toBe("Все подписки из этого OPML уже есть в вашей ленте.");

    const kept = await rig({
      feeds: [makeFeed("a", { url: "https://a.example/rss", subscribed: false })],
      articles: [makeArticle("1", "a", { favoriteAt: "2026-01-01T00:00:00.000Z" })],
    });
    kept.host.on("open_import_file", () => ({ path: "/s.opml", name: "s.opml", content: text }));
    await kept.data.importOpml();
    expect(kept.store.get().feeds.map((feed) => feed.url)).toEqual(["https://a.example/rss", "https://a.example/rss"]);
  });
});
