import { makeArticle, makeFeed } from "../library/testRecords";
import {
  buildRestorableBackup,
  ensureRestorable,
  IMPORT_LIMIT_BYTES,
  notRestorableMessage,
  utf8Length,
  wholeText,
} from "./restorableBackup";
import { buildBackupDocument, parseBackupDocument } from "./backupFormat";
import { defaultUiSettings } from "../library/uiSettings";
import { library, NOW, quietConsole, rig } from "./dataTestKit";

quietConsole();

describe("manual backups", () => {
  test("saving builds from the store after the pending change and tells when saved", async () => {
    const r = await rig(library);
    r.store.update((state) => ({ ...state, feeds: state.feeds.map((feed) => ({ ...feed, name: "Renamed " + feed.id })) }));
    r.host.on("save_export_file", () => "/home/u/kavri-backup.kavribackup");
    await r.data.saveBackup();
    const [call] = r.host.callsOf("save_export_file");
    expect(call!.args).toMatchObject({ kind: "backup", suggestedName: "kavri-backup-2026-03-10T08-00-00-000Z.kavribackup" });
    expect(parseBackupDocument(String(call!.args!.content), NOW).feeds.map((feed) => feed.name)).toEqual([
      "Renamed a",
      "Renamed b",
    ]);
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

  test.each<[string, Partial<Parameters<typeof makeArticle>[2]>, boolean]>([
    ["a sound record", {}, false],
    ["a lone surrogate in a title", { title: "half \ud800 pair" }, false],
    ["a private address", { url: "http://10.0.0.1/a" }, true],
    ["a mark time that is no time", { favoriteAt: "soon" }, true],
    ["a reader title past its limit", { readerTitle: "x".repeat(3000) }, true],
  ])("the check on the built document refuses exactly what reading its text refuses: %s", (_name, change, refused) => {
    const backup = {
      folders: [],
      feeds: [makeFeed("a")],
      articles: [makeArticle("1", "a", change)],
      theme: "light" as const,
      ui: defaultUiSettings("ru"),
    };
    const read = (() => {
      try {
        return parseBackupDocument(buildBackupDocument(backup, NOW), NOW) && "";
      } catch (error) {
        return (error as Error).message;
      }
    })();
    const checked = (() => {
      try {
        return wholeText(buildRestorableBackup(backup, NOW, "ru")) === buildBackupDocument(backup, NOW) ? "" : "another text";
      } catch (error) {
        return (error as Error).message;
      }
    })();
    expect(read !== "").toBe(refused);
    expect(checked).toBe(read === "" ? "" : notRestorableMessage("ru", read));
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
