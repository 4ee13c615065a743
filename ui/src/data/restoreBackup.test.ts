import { makeFeed } from "../library/testRecords";
import { parseBackupDocument } from "./backupFormat";
import { backupTextOf, library, NOW, quietConsole, rig } from "./dataTestKit";
import type { Rig } from "./dataTestKit";

quietConsole();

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
    expect(parseBackupDocument(String(before!.args!.content), NOW).feeds.map((feed) => feed.id)).toEqual(["mine"]);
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
