import { StorageController } from "./storageController";
import type { StorageDeps, StorageHost } from "./storageController";
import { STORAGE_MOVED_KEY, takeMoveNotice } from "./storageNotice";
import type { NoticeStorage } from "./storageNotice";
import { PersistenceHold } from "./persistenceHold";
import type { DatabaseLocationInfo, DatabaseRelocationResult } from "../host/hostClient";
import type { ConfirmationRequest } from "../feedback/confirmation";
import type { Locale } from "../library/records";
import { FakeClock } from "../clock/fakeClock";

const DEFAULT_DIR = "/home/u/.local/share/ru.kavri.app";

function location(directory: string, overrides: Partial<DatabaseLocationInfo> = {}): DatabaseLocationInfo {
  return {
    path: `${directory}/kavri-v3.db`,
    directory,
    defaultDirectory: DEFAULT_DIR,
    isDefault: directory === DEFAULT_DIR,
    exists: true,
    sizeBytes: 1_572_864,
    ...overrides,
  };
}

function relocation(directory: string, previous: string): DatabaseRelocationResult {
  return { location: location(directory), previousDatabasePath: `${previous}/kavri-v3.db`, displacedDatabasePath: null };
}

class MemoryNotices implements NoticeStorage {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

interface Options {
  readonly chosen?: string | null;
  readonly confirm?: boolean;
  /** The answers to the questions in turn, where they differ from `confirm`. */
  readonly answers?: readonly boolean[];
  readonly backupDirectory?: string;
  readonly locale?: Locale;
  readonly at?: DatabaseLocationInfo;
  /** The step that fails, with its error. */
  readonly failAt?: "choose" | "persist" | "backup" | "write-backup" | "relocate" | "restore" | "location" | "reveal";
  readonly error?: unknown;
}

/** A controller over a recording host: every step it takes goes into `steps`, in order. */
function setup(options: Options = {}) {
  const steps: string[] = [];
  const questions: ConfirmationRequest[] = [];
  const notices = new MemoryNotices();
  const error = options.error ?? new Error("Диск недоступен");
  const step = <T>(name: string, failKey: Options["failAt"] | "never", answer: () => T): Promise<T> => {
    steps.push(name);
    return options.failAt === failKey ? Promise.reject(error) : Promise.resolve(answer());
  };
  const current = options.at ?? location(DEFAULT_DIR);
  const host: StorageHost = {
    databaseLocation: () => step("location", "location", () => current),
    chooseDatabaseDirectory: () => step("choose", "choose", () => (options.chosen === undefined ? "/srv/kavri" : options.chosen)),
    relocateDatabase: (directory) => step(`relocate ${directory}`, "relocate", () => relocation(directory, current.directory)),
    restoreDefaultDatabaseLocation: () => step("restore-default", "restore", () => relocation(DEFAULT_DIR, current.directory)),
    revealItemInDir: (path) => step(`reveal ${path}`, "reveal", () => undefined),
  };
  const deps: StorageDeps = {
    host,
    persistence: {
      setPersistenceEnabled: (on) => steps.push(on ? "persistence on" : "persistence off"),
      retire: () => steps.push("retired"),
      persistNow: () => step("persist-now", "persist", () => ({}) as never),
    },
    confirmations: {
      askConfirmation: (request) => {
        const answer = options.answers?.[questions.length] ?? options.confirm ?? true;
        questions.push(request);
        steps.push("ask");
        return Promise.resolve(answer);
      },
    },
    locale: () => options.locale ?? "ru",
    backupDirectory: () => options.backupDirectory ?? "",
    writeBackupInto: (directory, fileName) =>
      step("build-backup", "backup", () => undefined).then(() =>
        step(`backup ${directory} ${fileName}`, "write-backup", () => undefined),
      ),
    backupFileName: (now) => `kavri-before-storage-${now.toISOString()}.kavribackup`,
    invalidateFetches: () => steps.push("invalidate"),
    closeArticleBrowser: () => step("close-browser", "never", () => undefined),
    notices,
    reloadPage: () => steps.push("reload"),
    clock: new FakeClock(new Date("2026-03-04T05:06:07.089Z")),
  };
  const storage = new StorageController(deps);
  return { storage, steps, questions, notices };
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => vi.restoreAllMocks());

describe("moving the database to a chosen folder", () => {
  test("a confirmed move holds persistence, closes the browser, writes pending changes, moves, leaves the notice and reloads", async () => {
    const { storage, steps, questions, notices } = setup();
    await storage.chooseDatabaseFolder();
    expect(steps).toEqual([
      "choose",
      "ask",
      "persistence off",
      "invalidate",
      "close-browser",
      "persist-now",
      "relocate /srv/kavri",
      "retired",
      "reload",
    ]);
    expect(questions[0]).toMatchObject({ title: "ПЕРЕНОС ЛОКАЛЬНОЙ БАЗЫ", confirmLabel: "ПЕРЕНЕСТИ", danger: false });
    expect(questions[0]!.message).toBe(
      "Перенести рабочую базу в выбранную папку?\n\n/srv/kavri\n\nKAVRI проверит копию перед переключением и не удалит прежний файл.",
    );
    expect(notices.getItem(STORAGE_MOVED_KEY)).toBe(
      "Локальная база перенесена и проверена. Предыдущий файл сохранён для отката.",
    );
    // The page is going: its buttons stay busy, and the card already shows the new place.
    expect(storage.get()).toMatchObject({ operation: "move", error: "" });
    expect(storage.get().location?.directory).toBe("/srv/kavri");
  });

  test("with a backup folder chosen, the library is backed up there first, under a before-storage name", async () => {
    const { storage, steps } = setup({ backupDirectory: "/home/u/backups" });
    await storage.chooseDatabaseFolder();
    expect(steps.slice(steps.indexOf("close-browser") + 1)).toEqual([
      "build-backup",
      "backup /home/u/backups kavri-before-storage-2026-03-04T05:06:07.089Z.kavribackup",
      "relocate /srv/kavri",
      "retired",
      "reload",
    ]);
  });

  test("the notice is left in the interface's language", async () => {
    const { storage, notices, questions } = setup({ locale: "en" });
    await storage.chooseDatabaseFolder();
    expect(questions[0]).toMatchObject({ title: "MOVE LOCAL DATABASE", confirmLabel: "MOVE" });
    expect(questions[0]!.message).toBe(
      "Move the working database to this folder?\n\n/srv/kavri\n\nKAVRI will verify the copy before switching and will not delete the previous file.",
    );
    expect(notices.getItem(STORAGE_MOVED_KEY)).toBe(
      "The local database was moved and verified. The previous file was kept for rollback.",
    );
  });

  test.each([
    ["the folder dialog is cancelled", { chosen: null }, ["choose"]],
    ["the question is declined", { confirm: false }, ["choose", "ask"]],
  ] as const)("when %s nothing changes and no error shows", async (_, options, expected) => {
    const { storage, steps, notices } = setup(options);
    await storage.chooseDatabaseFolder();
    expect(steps).toEqual(expected);
    expect(storage.get()).toMatchObject({ operation: "", error: "" });
    expect(notices.items.size).toBe(0);
  });

  test.each([
    ["the folder dialog", "choose", "Не удалось открыть диалог", "Не удалось открыть диалог"],
    ["writing the pending changes", "persist", "database is locked", "database is locked"],
    ["the host's verified copy", "relocate", "Нельзя использовать корень диска.", "Нельзя использовать корень диска."],
    ["a failure without a text", "relocate", "", "Не удалось перенести локальную базу."],
  ] as const)(
    "a failure of %s shows under the card; the database stays, writing resumes, no reload",
    async (_, failAt, message, shown) => {
      const { storage, steps, notices } = setup({
        failAt,
        error: new Error(message),
      });
      await storage.chooseDatabaseFolder();
      expect(storage.get()).toMatchObject({ operation: "", error: shown });
      expect(steps).not.toContain("reload");
      expect(steps.some((entry) => entry.startsWith("relocate")) && failAt !== "relocate").toBe(false);
      if (steps.includes("persistence off")) expect(steps.at(-1)).toBe("persistence on");
      expect(notices.items.size).toBe(0);
    },
  );

  test.each([
    ["building", "backup", "Резервная копия больше 128 МБ: KAVRI не сможет её открыть, поэтому она не сохранена."],
    ["writing", "write-backup", "Папка автоматических копий недоступна."],
  ] as const)("a failure of %s the safety copy asks, with the reason, whether to move without it", async (_, failAt, message) => {
    const declined = setup({ failAt, error: new Error(message), backupDirectory: "/b", answers: [true, false] });
    await declined.storage.chooseDatabaseFolder();
    expect(declined.questions[1]).toMatchObject({
      title: "РЕЗЕРВНАЯ КОПИЯ НЕ СОЗДАНА",
      confirmLabel: "ПЕРЕНЕСТИ БЕЗ КОПИИ",
      danger: true,
    });
    expect(declined.questions[1]!.message).toContain(message);
    expect(declined.steps.some((entry) => entry.startsWith("relocate"))).toBe(false);
    expect(declined.steps.at(-1)).toBe("persistence on");
    expect(declined.storage.get()).toMatchObject({ operation: "", error: "" });

    const accepted = setup({ failAt, error: new Error(message), backupDirectory: "/b" });
    await accepted.storage.chooseDatabaseFolder();
    expect(accepted.steps.slice(-4)).toEqual(["persist-now", "relocate /srv/kavri", "retired", "reload"]);
  });

  test("the English interface shows a Russian host text as the move's own fallback, which has no English", async () => {
    const { storage } = setup({ failAt: "relocate", error: "Нельзя использовать корень диска.", locale: "en" });
    await storage.chooseDatabaseFolder();
    expect(storage.get().error).toBe("Не удалось перенести локальную базу.");
  });

  test("one operation at a time: a second press while the folder dialog is open does nothing", async () => {
    const { storage, steps } = setup();
    const first = storage.chooseDatabaseFolder();
    expect(storage.get().operation).toBe("select");
    await storage.chooseDatabaseFolder();
    await storage.restoreDefaultDatabaseFolder();
    await first;
    expect(steps.filter((entry) => entry === "choose")).toHaveLength(1);
    expect(steps).not.toContain("restore-default");
  });
});

describe("moving the database back to the default folder", () => {
  test("a confirmed return asks with the default folder and moves back", async () => {
    const { storage, steps, questions, notices } = setup({ at: location("/srv/kavri") });
    await storage.showDatabaseLocation();
    await storage.restoreDefaultDatabaseFolder();
    expect(steps).toEqual([
      "location",
      "ask",
      "persistence off",
      "invalidate",
      "close-browser",
      "persist-now",
      "restore-default",
      "retired",
      "reload",
    ]);
    expect(questions[0]).toMatchObject({ title: "СТАНДАРТНАЯ ПАПКА БАЗЫ", confirmLabel: "ВЕРНУТЬ" });
    expect(questions[0]!.message).toBe(
      `Вернуть рабочую базу в стандартную папку приложения?\n\n${DEFAULT_DIR}\n\nТекущий файл останется на месте как резервная копия.`,
    );
    expect(notices.getItem(STORAGE_MOVED_KEY)).toContain("Локальная база перенесена");
  });

  test("at the default folder already, the button does nothing", async () => {
    const { storage, steps } = setup();
    await storage.showDatabaseLocation();
    await storage.restoreDefaultDatabaseFolder();
    expect(steps).toEqual(["location"]);
  });

  test("a failed return shows its own fallback and writing resumes", async () => {
    const { storage, steps } = setup({ at: location("/srv/kavri"), failAt: "restore", error: new Error("") });
    await storage.showDatabaseLocation();
    await storage.restoreDefaultDatabaseFolder();
    expect(storage.get()).toMatchObject({ operation: "", error: "Не удалось вернуть стандартную папку базы." });
    expect(steps.at(-1)).toBe("persistence on");
  });
});

describe("the location card's own actions", () => {
  test("a failed location request keeps the card unknown and shows the host's text, or the fallback", async () => {
    const withText = setup({ failAt: "location", error: new Error("Файл настройки расположения базы повреждён.") });
    await withText.storage.showDatabaseLocation();
    expect(withText.storage.get()).toMatchObject({ location: null, error: "Файл настройки расположения базы повреждён." });
    const silent = setup({ failAt: "location", error: "" });
    await silent.storage.showDatabaseLocation();
    expect(silent.storage.get().error).toBe("Не удалось определить расположение локальной базы.");
  });

  test("open folder reveals the database file; a failure shows the folder's fallback", async () => {
    const { storage, steps } = setup({ at: location("/srv/kavri") });
    await storage.openDatabaseFolder();
    expect(steps).toEqual([]);
    await storage.showDatabaseLocation();
    await storage.openDatabaseFolder();
    expect(steps).toEqual(["location", "reveal /srv/kavri/kavri-v3.db"]);
    const failing = setup({ failAt: "reveal", error: "" });
    await failing.storage.showDatabaseLocation();
    await failing.storage.openDatabaseFolder();
    expect(failing.storage.get().error).toBe("Не удалось открыть папку базы.");
  });
});

describe("the notice across the reload", () => {
  test("it is taken once: the next page shows it, a later reload does not", () => {
    const notices = new MemoryNotices();
    notices.setItem(STORAGE_MOVED_KEY, "Локальная база перенесена и проверена.");
    expect(takeMoveNotice(notices)).toBe("Локальная база перенесена и проверена.");
    expect(takeMoveNotice(notices)).toBeNull();
  });

  test("a storage that refuses the notice loses only the notice: the reload still follows the move", async () => {
    const { storage, steps, notices } = setup();
    notices.setItem = () => {
      throw new Error("QuotaExceededError");
    };
    await storage.chooseDatabaseFolder();
    expect(steps.at(-1)).toBe("reload");
  });
});

describe("the persistence hold", () => {
  test("resumed before a change, writing is on again once; after a change or a reload it stays off", () => {
    const switched: boolean[] = [];
    const retired: number[] = [];
    const reloads: number[] = [];
    const persistence = {
      setPersistenceEnabled: (on: boolean) => void switched.push(on),
      retire: () => void retired.push(1),
    };
    const resumed = PersistenceHold.stop(persistence, () => reloads.push(1));
    expect(resumed.resume()).toBe(true);
    expect(switched).toEqual([false, true]);
    const changed = PersistenceHold.stop(persistence, () => reloads.push(1));
    changed.databaseChanged();
    expect(changed.resume()).toBe(false);
    const reloaded = PersistenceHold.stop(persistence, () => reloads.push(1));
    reloaded.reloadPage();
    expect(reloaded.resume()).toBe(false);
    expect(switched).toEqual([false, true, false, false]);
    expect(retired).toEqual([1, 1]);
    expect(reloads).toEqual([1]);
  });
});
