// @vitest-environment jsdom
import { FakeHost } from "../host/fakeHost";
import { HostClient } from "../host/hostClient";
import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
import { PersistenceDriver } from "../persistence/persistenceDriver";
import { dataErrorMessage } from "../texts/translate";
import { VISUAL_BOOTSTRAP_KEY } from "../bootstrap/visualBootstrap";
import { RESET_CONFIRMATION_TEXT, ResetController, resetConfirmable } from "./resetController";
import type { ResetDialogState } from "./resetController";
import { RESET_FAILED_KEY, takeResetFailure } from "./storageNotice";
import { SystemClock } from "../clock/clock";

function mapStorage(map: Map<string, string>) {
  return {
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
    removeItem: (key: string) => void map.delete(key),
  };
}

const SEEDED: Snapshot = makeSnapshot({
  feeds: [makeFeed("a")],
  articles: [makeArticle("a1", "a"), makeArticle("a2", "a", { favoriteAt: "2024-01-02T00:00:00.000Z" })],
});

/** The data dialog's side as the reset sees it: one operation at a time and one error box. */
class DataDialogStandIn {
  operation: string | null = null;
  error = "";

  constructor(private readonly store: LibraryStore) {}

  get busy(): boolean {
    return this.operation !== null;
  }

  async runOperation(operation: string, work: () => Promise<void>): Promise<void> {
    if (this.operation !== null) return;
    this.operation = operation;
    this.error = "";
    try {
      await work();
    } catch (error) {
      this.showError(error);
    } finally {
      this.operation = null;
    }
  }

  showError(error: unknown): void {
    this.error = dataErrorMessage(this.store.get().ui.locale, error);
  }
}

/** A loaded page over a fake host: the store, its persistence, the data dialog and the reset. */
async function page(options: { closeArticleBrowser?: () => Promise<void> } = {}) {
  const host = new FakeHost();
  await host.invoke("save_persisted_state", { state: SEEDED });
  const client = new HostClient(host, new SystemClock());
  const store = new LibraryStore(makeSnapshot());
  const persistence = new PersistenceDriver(client, store, new SystemClock(), { delayMs: 20, prefersDark: () => false });
  await persistence.startupLoad();
  const invalidateFetches = vi.fn();
  const data = new DataDialogStandIn(store);
  const reload = vi.fn();
  const closeArticleBrowser = vi.fn(options.closeArticleBrowser ?? (() => client.closeArticleWebview()));
  const notices = new Map<string, string>();
  const reset = new ResetController({
    data,
    host: client,
    persistence,
    invalidateFetches,
    closeArticleBrowser,
    reload,
    locale: () => store.get().ui.locale,
    notices: mapStorage(notices),
  });
  host.calls.length = 0;
  return { host, store, persistence, data, reset, reload, invalidateFetches, closeArticleBrowser, notices };
}

type Page = Awaited<ReturnType<typeof page>>;

async function confirmed(kit: Page): Promise<void> {
  await kit.reset.openResetDialog();
  kit.reset.setTyped(RESET_CONFIRMATION_TEXT);
}

const commands = (host: FakeHost) => host.calls.map((call) => call.command);

/** Makes a change and waits long enough for a change set to have gone out, were persistence on. */
async function changeAndSettle(kit: Page): Promise<void> {
  kit.store.update((state) => ({ ...state, articles: state.articles.map((article) => ({ ...article, read: true })) }));
  await new Promise((resolve) => setTimeout(resolve, 80));
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => vi.restoreAllMocks());

describe("the typed confirmation", () => {
  const loaded: ResetDialogState = { open: true, typed: "", files: ["/db"], loading: false, failed: false };

  test.each([
    ["_kavri", true],
    ["_KAVRI", false],
    ["_Kavri", false],
    ["_kavri ", false],
    [" _kavri", false],
    ["kavri", false],
    ["_kavr", false],
    ["", false],
  ])("%j opens the button: %s", (typed, open) => {
    expect(resetConfirmable({ ...loaded, typed }, false)).toBe(open);
  });

  test.each([
    ["while the list loads", { loading: true }, false],
    ["after the list failed", { failed: true }, false],
    ["with an empty list, once loaded", { files: [] }, true],
  ] as const)("the exact name %s opens the button: %s", (_, change, open) => {
    expect(resetConfirmable({ ...loaded, typed: RESET_CONFIRMATION_TEXT, ...change }, false)).toBe(open);
  });

  test("the exact name while another data operation runs keeps the button closed", () => {
    expect(resetConfirmable({ ...loaded, typed: RESET_CONFIRMATION_TEXT }, true)).toBe(false);
  });

  test.each(["_KAVRI", "_kavri ", ""])("confirming with %j deletes nothing", async (typed) => {
    const kit = await page();
    await kit.reset.openResetDialog();
    kit.reset.setTyped(typed);
    await kit.reset.resetAllLocalData();
    expect(commands(kit.host)).toEqual(["get_reset_scope"]);
    expect(kit.reset.get().open).toBe(true);
    expect(kit.persistence.persistenceEnabled).toBe(true);
  });
});

describe("the list of database files", () => {
  test("opening clears what was typed, shows the loading state, then the host's list", async () => {
    const kit = await page();
    kit.reset.setTyped("leftover");
    const release = kit.host.hold("get_reset_scope");
    const opening = kit.reset.openResetDialog();
    expect(kit.reset.get()).toMatchObject({ open: true, typed: "", files: [], loading: true, failed: false });
    release();
    await opening;
    expect(kit.reset.get()).toMatchObject({ loading: false, failed: false, files: kit.host.databaseFiles });
  });

  test("a failure marks the list failed and shows the host's text in the data dialog, until the dialog opens again", async () => {
    const kit = await page();
    kit.host.failNext("get_reset_scope", "Инвентарь копий базы повреждён.");
    await kit.reset.openResetDialog();
    expect(kit.reset.get()).toMatchObject({ open: true, loading: false, failed: true, files: [] });
    expect(kit.data.error).toBe("Инвентарь копий базы повреждён.");
    kit.reset.setTyped(RESET_CONFIRMATION_TEXT);
    await kit.reset.resetAllLocalData();
    expect(commands(kit.host)).not.toContain("reset_all_known_database_data");

    kit.reset.closeResetDialog();
    await kit.reset.openResetDialog();
    expect(kit.reset.get()).toMatchObject({ failed: false, files: kit.host.databaseFiles });
  });

  test("an empty failure text reads as the data dialog's own message, in either language", async () => {
    const kit = await page();
    kit.host.failNext("get_reset_scope", "");
    await kit.reset.openResetDialog();
    expect(kit.data.error).toBe("Не удалось выполнить операцию с данными.");
    kit.store.update((state) => ({ ...state, ui: { ...state.ui, locale: "en" } }));
    kit.host.failNext("get_reset_scope", "Инвентарь копий базы повреждён.");
    await kit.reset.openResetDialog();
    expect(kit.data.error).toBe("Could not complete the data operation.");
  });

  test("the answer of an earlier opening does not land in a later one", async () => {
    const kit = await page();
    const release = kit.host.hold("get_reset_scope");
    const first = kit.reset.openResetDialog();
    kit.reset.closeResetDialog();
    kit.host.failNext("get_reset_scope", "Инвентарь копий базы повреждён.");
    release();
    await first;
    expect(kit.reset.get()).toMatchObject({ open: false, failed: false, loading: false });
    expect(kit.data.error).toBe("");
  });
});

describe("the reset run", () => {
  test("closes the article browser, deletes the databases, the site data, the geometry and the look, then reloads", async () => {
    const kit = await page();
    localStorage.setItem(VISUAL_BOOTSTRAP_KEY, JSON.stringify({ theme: "dark" }));
    await confirmed(kit);
    kit.host.calls.length = 0;
    const running = kit.reset.resetAllLocalData();
    expect(kit.reset.get()).toMatchObject({ open: false, typed: "" });
    expect(kit.data.operation).toBe("reset-all");
    expect(kit.persistence.persistenceEnabled).toBe(false);
    await running;
    expect(commands(kit.host)).toEqual([
      "close_article_webview",
      "reset_all_known_database_data",
      "clear_embedded_browser_site_data",
      "clear_window_state",
    ]);
    expect(kit.invalidateFetches).toHaveBeenCalled();
    expect(localStorage.getItem(VISUAL_BOOTSTRAP_KEY)).toBeNull();
    expect(kit.reload).toHaveBeenCalledTimes(1);
    expect(kit.host.feeds.size).toBe(0);

    // Nothing the page still holds reaches the emptied database before the reload lands.
    await changeAndSettle(kit);
    await kit.persistence.persistNow();
    expect(commands(kit.host)).not.toContain("apply_persisted_changes");
    expect(kit.host.articles.size).toBe(0);
  });

  test("a change set already on the save chain reaches the old database before the reset deletes it", async () => {
    const kit = await page();
    await confirmed(kit);
    const release = kit.host.hold("apply_persisted_changes");
    kit.store.update((state) => ({ ...state, articles: state.articles.map((article) => ({ ...article, read: true })) }));
    await vi.waitFor(() => expect(commands(kit.host)).toContain("apply_persisted_changes"));
    const running = kit.reset.resetAllLocalData();
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(commands(kit.host)).not.toContain("reset_all_known_database_data");
    release();
    await running;
    const order = commands(kit.host);
    expect(order.indexOf("apply_persisted_changes")).toBeLessThan(order.indexOf("reset_all_known_database_data"));
  });

  test("a change still waiting for its quiet period is dropped, not written after the reset", async () => {
    const kit = await page();
    await confirmed(kit);
    kit.store.update((state) => ({ ...state, articles: state.articles.map((article) => ({ ...article, read: true })) }));
    await kit.reset.resetAllLocalData();
    await new Promise((resolve) => setTimeout(resolve, 80));
    expect(commands(kit.host)).not.toContain("apply_persisted_changes");
  });

  test("closing the article browser failing: nothing is deleted, persistence is on again and the error shows", async () => {
    const kit = await page({
      closeArticleBrowser: () => Promise.reject(new Error("Не удалось закрыть встроенный браузер.")),
    });
    localStorage.setItem(VISUAL_BOOTSTRAP_KEY, "{}");
    await confirmed(kit);
    await kit.reset.resetAllLocalData();
    expect(commands(kit.host)).not.toContain("reset_all_known_database_data");
    expect(kit.data).toMatchObject({ operation: null, error: "Не удалось закрыть встроенный браузер." });
    expect(kit.persistence.persistenceEnabled).toBe(true);
    expect(kit.reload).not.toHaveBeenCalled();
    expect(localStorage.getItem(VISUAL_BOOTSTRAP_KEY)).toBe("{}");
    await changeAndSettle(kit);
    expect(commands(kit.host)).toContain("apply_persisted_changes");
  });

  test("the host's reset failing: the page reloads to show what the store holds, and the error waits for it", async () => {
    const kit = await page();
    localStorage.setItem(VISUAL_BOOTSTRAP_KEY, "{}");
    await confirmed(kit);
    kit.host.failNext(
      "reset_all_known_database_data",
      "Не удалось удалить известные файлы базы:\n/home/user/.local/share/ru.kavri.app/kavri-v3.db: Permission denied",
    );
    await kit.reset.resetAllLocalData();
    expect(kit.reload).toHaveBeenCalledTimes(1);
    expect(kit.notices.get(RESET_FAILED_KEY)).toBe(
      "Не удалось удалить все локальные данные. Не удалось удалить известные файлы базы:\n" +
        "/home/user/.local/share/ru.kavri.app/kavri-v3.db: Permission denied\n" +
        "Показано то, что осталось в базе; сброс можно повторить.",
    );
    expect(localStorage.getItem(VISUAL_BOOTSTRAP_KEY)).toBe("{}");
    expect(commands(kit.host)).not.toContain("clear_embedded_browser_site_data");
    // Until the reload lands, this page writes nothing over what may be half deleted.
    expect(kit.persistence.persistenceEnabled).toBe(false);
    await changeAndSettle(kit);
    await kit.persistence.persistNow();
    expect(commands(kit.host)).not.toContain("apply_persisted_changes");
    expect(takeResetFailure(mapStorage(kit.notices))).toContain("Permission denied");
    expect(kit.notices.size).toBe(0);
  });

  // After the host has emptied the database, the page's library no longer matches it: switching
  // persistence back on would write a fragment of the old library into the new database.
  test.each(["clear_embedded_browser_site_data", "clear_window_state"])(
    "%s failing after the host's reset: the other steps still run, persistence stays off and the page reloads",
    async (failing) => {
      const kit = await page();
      localStorage.setItem(VISUAL_BOOTSTRAP_KEY, "{}");
      await confirmed(kit);
      kit.host.calls.length = 0;
      kit.host.failNext(failing, "Не удалось удалить данные браузера.");
      await kit.reset.resetAllLocalData();
      expect(commands(kit.host)).toEqual([
        "close_article_webview",
        "reset_all_known_database_data",
        "clear_embedded_browser_site_data",
        "clear_window_state",
      ]);
      expect(localStorage.getItem(VISUAL_BOOTSTRAP_KEY)).toBeNull();
      expect(kit.reload).toHaveBeenCalledTimes(1);
      expect(kit.notices.get(RESET_FAILED_KEY)).toBe(
        "Локальная база удалена, но не всё остальное:\n" +
          (failing === "clear_window_state"
            ? "Сохранённое положение окна удалить не удалось."
            : "Данные встроенного браузера (cookie, входы на сайты, кэш) удалить не удалось.") +
          " Не удалось удалить данные браузера.",
      );
      expect(kit.persistence.persistenceEnabled).toBe(false);
      kit.persistence.setPersistenceEnabled(true);
      expect(kit.persistence.persistenceEnabled).toBe(false);
      await changeAndSettle(kit);
      await kit.persistence.persistNow();
      expect(commands(kit.host)).not.toContain("apply_persisted_changes");
      expect(kit.host.feeds.size).toBe(0);
    },
  );

  test("while another data operation runs, the dialog neither opens nor closes and the reset does not start", async () => {
    const kit = await page();
    await confirmed(kit);
    let finish = () => undefined as void;
    const saving = kit.data.runOperation("backup-export", () => new Promise<void>((resolve) => (finish = resolve)));
    kit.reset.closeResetDialog();
    expect(kit.reset.get().open).toBe(true);
    await kit.reset.resetAllLocalData();
    expect(commands(kit.host)).not.toContain("reset_all_known_database_data");
    finish();
    await saving;
  });
});
