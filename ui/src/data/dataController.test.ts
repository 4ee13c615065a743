// @vitest-environment jsdom
import { makeFeed } from "../library/testRecords";
import { AUTOMATIC_BACKUP_INTERVAL_MS, automaticBackupDue, automaticBackupWanted } from "./automaticBackup";
import { parseBackupDocument } from "./backupFormat";
import { library, memoryStorage, NOW, quietConsole, recordingWorker, rig } from "./dataTestKit";

quietConsole();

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

test("a backup is read from the host, built and written by the backup worker, and an opened one read and restored there; the page only hears the answers", async () => {
  const worker = recordingWorker();
  const copy = '<p class="c">copy \\ "one"\u0001</p>';
  const copied = { ...library, articles: [{ ...library.articles[0]!, readerHtml: copy }, library.articles[1]!] };
  const r = await rig(copied, memoryStorage(), worker.start);
  worker.reach(r.host);
  let saved = "";
  r.host.on("save_export_file", (args) => ((saved = String(args!.content)), "/saved"));
  await r.data.saveBackup();
  expect(r.data.get().error).toBe("");
  expect(worker.heard).toEqual(["loaded", "writing", "written", "done"]);
  expect(r.toasts.get().plain).toBe("Полная резервная копия сохранена.");
  // The worker read the library without its reader copies; the host spliced them into the file.
  expect(r.host.callsOf("load_backup_library")).toHaveLength(1);
  expect(parseBackupDocument(saved, NOW).articles.map((article) => article.content)).toContain("body one");
  expect(parseBackupDocument(saved, NOW).articles.map((article) => article.readerHtml)).toContain(copy);
  worker.heard.length = 0;
  r.host.on("open_import_file", () => ({ path: "/x/b.kavribackup", name: "b.kavribackup", content: saved }));
  const restoring = r.data.restoreBackup();
  await vi.waitFor(() => expect(r.confirmations.current()).not.toBeNull());
  expect(r.confirmations.current()!.message).toContain("«b.kavribackup»");
  r.confirmations.answer(true);
  await restoring;
  expect(r.data.get().error).toBe("");
  // The opened text stays in the worker: the page hears the file's name and its library, and the
  // worker, which kept what it read, writes the restored library to the store.
  expect(worker.jobs).toEqual(["write", "open", "save"]);
  expect(worker.heard).toEqual(["opened", "library", "articles", "held", "done"]);
  expect(r.host.callsOf("save_persisted_state")).toHaveLength(1);
  expect(r.store.get().articles.map((article) => article.content)).toContain("body one");
  expect(r.host.bodies.get(library.articles[0]!.id)?.readerHtml).toBe(copy);
  expect([...r.host.feeds.keys()].sort()).toEqual(["a", "b"]);
});

describe("the daily automatic backup", () => {
  test("writes into the folder once, then not again within 24 hours", async () => {
    const r = await rig({ ...library, backup: { automatic: true, directory: "/backups", lastBackupAt: null } });
    await r.data.checkAutomaticBackup();
    const writes = r.host.callsOf("write_automatic_backup");
    expect(writes).toHaveLength(1);
    expect(writes[0]!.args).toMatchObject({ directory: "/backups", fileName: "kavri-auto-2026-03-10T08-00-00-000Z.kavribackup" });
    expect(parseBackupDocument(String(writes[0]!.args!.content), NOW).articles.map((a) => a.content)).toContain("body one");
    expect(r.store.get().backup.lastBackupAt).toBe(NOW.toISOString());
    expect(r.toasts.get().plain).toBe("Автоматическая резервная копия создана.");
    r.clock.set(NOW.getTime() + AUTOMATIC_BACKUP_INTERVAL_MS - 1);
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
    r.clock.set(NOW.getTime() + 3_600_000);
    await r.data.checkAutomaticBackup();
    await r.data.checkAutomaticBackup();
    expect(loads()).toBe(afterFirst);
    expect(r.toasts.get().plain).toBeNull();

    const reloaded = await rig({ ...refused, backup: { automatic: true, directory: "/b", lastBackupAt: null } }, refusals);
    reloaded.clock.set(r.clock.now());
    const reloadedLoads = reloaded.host.callsOf("load_persisted_state").length;
    await reloaded.data.checkAutomaticBackup();
    expect(reloaded.host.callsOf("load_persisted_state")).toHaveLength(reloadedLoads);

    reloaded.clock.set(NOW.getTime() + 86_400_000);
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
