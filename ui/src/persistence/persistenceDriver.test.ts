import { FakeHost } from "../host/fakeHost";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
import { changesSent, eachDriverTest, newestFirst, seed, start } from "./driverTestKit";

eachDriverTest();

describe("start-up load", () => {
  test("a fresh store gets its settings written 220 ms after the load, with the system theme", async () => {
    const host = new FakeHost();
    const { store, outcome } = await start(host);
    expect(outcome).toMatchObject({ ok: true, openStarterCatalog: true });
    expect(store.get().theme).toBe("dark");
    await vi.advanceTimersByTimeAsync(219);
    expect(changesSent(host)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(changesSent(host)).toHaveLength(1);
    expect(host.theme).toBe("dark");
    expect(host.ui.locale).toBe("ru");
  });

  test("the load is asked for once however often its outcome is asked for", async () => {
    const host = new FakeHost();
    await seed(host, makeSnapshot({ feeds: [makeFeed("live")], articles: [makeArticle("a", "live")] }));
    const { driver, outcome } = await start(host);
    await expect(driver.startupLoad()).resolves.toBe(outcome);
    expect(host.callsOf("load_persisted_state")).toHaveLength(1);
  });

  test("an unsubscribed feed without library items is dropped, and the first change set deletes it", async () => {
    const host = new FakeHost();
    const kept = makeFeed("kept", { subscribed: false });
    const gone = makeFeed("gone", { subscribed: false });
    await seed(
      host,
      makeSnapshot({
        feeds: [makeFeed("live"), kept, gone],
        articles: [
          makeArticle("kept:1", "kept", { favoriteAt: "t" }),
          makeArticle("kept:2", "kept"),
          makeArticle("gone:1", "gone"),
        ],
        ui: { ...makeSnapshot().ui, starterCatalogSeen: false },
      }),
    );
    const { store, outcome } = await start(host);
    expect(outcome.openStarterCatalog).toBe(false);
    expect(store.get().feeds.map((feed) => feed.id)).toEqual(["live", "kept"]);
    expect(store.get().articles.map((article) => article.id)).toEqual(["kept:1"]);
    await vi.advanceTimersByTimeAsync(220);
    const [changes] = changesSent(host);
    expect(changes!.deleteFeedIds).toEqual(["gone"]);
    expect([...changes!.deleteArticleIds].sort()).toEqual(["gone:1", "kept:2"]);
    expect([...host.feeds.keys()]).toEqual(["live", "kept"]);
  });

  test("a failed load leaves persistence off: nothing is ever written", async () => {
    const host = new FakeHost();
    host.failNext("load_persisted_state", "Не удалось открыть локальную базу: диск");
    const { store, driver, outcome } = await start(host);
    expect(outcome.ok).toBe(false);
    expect(driver.bootFinished).toBe(true);
    expect(driver.libraryLoaded).toBe(false);
    store.update((state) => ({ ...state, theme: "light" }));
    driver.setPersistenceEnabled(true);
    await vi.advanceTimersByTimeAsync(1000);
    await expect(driver.persistNow()).resolves.toBeDefined();
    expect(changesSent(host)).toHaveLength(0);
    expect(console.error).toHaveBeenCalledWith("Не удалось загрузить локальную базу KAVRI", expect.anything());
  });
});

describe("change scheduling", () => {
  async function loaded() {
    const host = new FakeHost();
    await seed(host, makeSnapshot({ feeds: [makeFeed("a")], articles: newestFirst(3, "a") }));
    const started = await start(host);
    await vi.advanceTimersByTimeAsync(220);
    host.calls.length = 0;
    return { host, ...started };
  }

  const markRead =
    (id: string) =>
    (state: Snapshot): Snapshot => ({
      ...state,
      articles: state.articles.map((article) => (article.id === id ? { ...article, read: true } : article)),
    });

  test.each([
    [100, 1],
    [300, 2],
  ])("two changes %d ms apart send %d change sets", async (gap, sets) => {
    const { host, store } = await loaded();
    store.update(markRead("a:0"));
    await vi.advanceTimersByTimeAsync(gap);
    store.update(markRead("a:1"));
    await vi.advanceTimersByTimeAsync(220);
    expect(changesSent(host)).toHaveLength(sets);
    expect(
      changesSent(host)
        .at(-1)!
        .upsertArticles.map((a) => a.id),
    ).toEqual(sets === 1 ? ["a:0", "a:1"] : ["a:1"]);
  });

  test("a failed change set is logged and its records go out again with the next change", async () => {
    const { host, store } = await loaded();
    host.failNext("apply_persisted_changes", "database is locked");
    store.update(markRead("a:0"));
    await vi.advanceTimersByTimeAsync(220);
    expect(console.error).toHaveBeenCalledWith("Не удалось сохранить локальную базу KAVRI", "database is locked");
    store.update(markRead("a:2"));
    await vi.advanceTimersByTimeAsync(220);
    expect(changesSent(host)[1]!.upsertArticles.map((a) => a.id)).toEqual(["a:0", "a:2"]);
    expect(
      host
        .storedArticles()
        .filter((a) => a.read)
        .map((a) => a.id),
    ).toEqual(["a:0", "a:2"]);
  });

  test("a failed write is held with the database file it was meant for until a write goes through", async () => {
    const { host, store, driver } = await loaded();
    host.on("get_database_location", () => ({ path: "/media/usb/kavri-v3.db" }));
    const seen: Array<string | null> = [];
    driver.subscribe(() => seen.push(driver.writeFailure?.databasePath ?? null));
    host.failNext("apply_persisted_changes", "database or disk is full");
    store.update(markRead("a:0"));
    await vi.advanceTimersByTimeAsync(220);
    expect(driver.writeFailure).toEqual({ error: "database or disk is full", databasePath: "/media/usb/kavri-v3.db" });
    // The notice is told once, with its file: never first without it.
    expect(seen.filter((path) => path === null)).toEqual([]);
    // The flush on close fails too: the failure stays, the path already known.
    host.failNext("apply_persisted_changes", "attempt to write a readonly database");
    await expect(driver.persistNow()).rejects.toBe("attempt to write a readonly database");
    expect(driver.writeFailure).toMatchObject({
      error: "attempt to write a readonly database",
      databasePath: "/media/usb/kavri-v3.db",
    });
    store.update(markRead("a:1"));
    await vi.advanceTimersByTimeAsync(220);
    expect(driver.writeFailure).toBeNull();
    expect(seen.at(-1)).toBeNull();
    expect(
      host
        .storedArticles()
        .filter((a) => a.read)
        .map((a) => a.id),
    ).toEqual(["a:0", "a:1"]);
  });

  test("a failure whose location cannot be told is still held, and a failed reset is no failed write", async () => {
    const { host, store, driver } = await loaded();
    host.on("get_database_location", () => {
      throw "Выбранная ранее папка локальной базы недоступна.";
    });
    host.failNext("apply_persisted_changes", "Выбранная ранее папка локальной базы недоступна.");
    store.update(markRead("a:0"));
    await vi.advanceTimersByTimeAsync(220);
    expect(driver.writeFailure).toEqual({ error: "Выбранная ранее папка локальной базы недоступна.", databasePath: null });
    await vi.advanceTimersByTimeAsync(220);
    await driver.persistNow();
    expect(driver.writeFailure).toBeNull();
    host.failNext("reset_all_known_database_data", "busy");
    await expect(driver.resetAllKnownDatabaseData()).rejects.toBe("busy");
    expect(driver.writeFailure).toBeNull();
  });

  test("a failed persistNow rejects and keeps the base, so the flush is sent again", async () => {
    const { host, store, driver } = await loaded();
    store.update(markRead("a:1"));
    host.failNext("apply_persisted_changes", "disk full");
    await expect(driver.persistNow()).rejects.toBe("disk full");
    await expect(driver.persistNow()).resolves.toBe(store.get());
    expect(changesSent(host)).toHaveLength(2);
    expect(changesSent(host)[1]!.upsertArticles.map((a) => a.id)).toEqual(["a:1"]);
    await vi.advanceTimersByTimeAsync(220);
    expect(changesSent(host)).toHaveLength(2);
  });

  test("retired from an emptied database, the driver writes nothing of the page's library, not even on demand", async () => {
    const { host, store, driver } = await loaded();
    host.on("reset_all_known_database_data", () => null);
    await driver.resetAllKnownDatabaseData();
    driver.retire();
    driver.setPersistenceEnabled(true);
    expect(driver.persistenceEnabled).toBe(false);
    store.update(markRead("a:0"));
    await vi.advanceTimersByTimeAsync(1000);
    await driver.persistNow();
    await expect(driver.saveSnapshot(store.get())).rejects.toThrow();
    expect(host.calls.map((call) => call.command)).toEqual(["reset_all_known_database_data"]);
  });

  test("writes run one at a time in order on the save chain", async () => {
    const { host, store, driver } = await loaded();
    const release = host.hold("apply_persisted_changes");
    store.update(markRead("a:0"));
    await vi.advanceTimersByTimeAsync(220);
    const reset = driver.resetAllKnownDatabaseData();
    host.on("reset_all_known_database_data", () => null);
    await vi.advanceTimersByTimeAsync(50);
    expect(host.calls.map((call) => call.command)).toEqual(["apply_persisted_changes"]);
    release();
    await reset;
    expect(host.calls.map((call) => call.command)).toEqual(["apply_persisted_changes", "reset_all_known_database_data"]);
  });

  test("a change set built while an earlier one is queued repeats it; only the newest advances the base", async () => {
    const { host, store, driver } = await loaded();
    const release = host.hold("apply_persisted_changes");
    store.update(markRead("a:0"));
    await vi.advanceTimersByTimeAsync(220);
    store.update(markRead("a:1"));
    const afterBoth = store.get();
    await vi.advanceTimersByTimeAsync(220);
    release();
    await vi.advanceTimersByTimeAsync(0);
    const sent = changesSent(host);
    expect(sent.map((changes) => changes.upsertArticles.map((a) => a.id))).toEqual([["a:0"], ["a:0", "a:1"]]);
    expect(driver.lastPersisted).toBe(afterBoth);
  });

  test("no change set lands after a whole snapshot: what changed meanwhile is built against it", async () => {
    const { host, store, driver } = await loaded();
    const restored = makeSnapshot({ feeds: [makeFeed("r")], articles: newestFirst(2, "r") });
    store.update(markRead("a:0"));
    const release = host.hold("save_persisted_state");
    const saving = driver.saveSnapshot(restored);
    store.update(markRead("a:1"));
    await vi.advanceTimersByTimeAsync(500);
    expect(changesSent(host)).toHaveLength(0);
    release();
    await saving;
    store.replace(restored);
    await vi.advanceTimersByTimeAsync(500);
    expect(changesSent(host)).toHaveLength(0);
    expect([...host.feeds.keys()]).toEqual(["r"]);
    expect(host.storedArticles().map((a) => a.id)).toEqual(["r:0", "r:1"]);
  });

  test("a change set asked for during a whole snapshot's write is built against that snapshot", async () => {
    const { host, store, driver } = await loaded();
    const restored = makeSnapshot({ feeds: [makeFeed("r")], articles: newestFirst(2, "r") });
    store.update(markRead("a:0"));
    const release = host.hold("save_persisted_state");
    const saving = driver.saveSnapshot(restored);
    store.replace(restored);
    const asked = driver.persistNow();
    await vi.advanceTimersByTimeAsync(0);
    release();
    await saving;
    await asked;
    await vi.advanceTimersByTimeAsync(500);
    expect(changesSent(host)).toHaveLength(0);
    expect([...host.feeds.keys()]).toEqual(["r"]);
    expect(host.storedArticles().map((a) => a.id)).toEqual(["r:0", "r:1"]);
  });

  test("a refused snapshot leaves the changes made during it to the next change set", async () => {
    const { host, store, driver } = await loaded();
    host.failNext("save_persisted_state", "folder names must be unique");
    const saving = driver.saveSnapshot(makeSnapshot({ feeds: [makeFeed("r")] }));
    store.update(markRead("a:2"));
    await expect(saving).rejects.toBe("folder names must be unique");
    await vi.advanceTimersByTimeAsync(220);
    expect(changesSent(host).map((changes) => changes.upsertArticles.map((a) => a.id))).toEqual([["a:2"]]);
  });

  test("a flush sends what waits at once; one asked while it is on its way follows it without repeating it", async () => {
    const { host, store, driver } = await loaded();
    const release = host.hold("apply_persisted_changes");
    // Each flush answers once a write that carries the library as it was then has ended.
    const ended: string[] = [];
    const track = (name: string, flushed: Promise<void>) => void flushed.then(() => ended.push(name));
    store.update(markRead("a:0"));
    track("first", driver.flushPending());
    await vi.advanceTimersByTimeAsync(0);
    expect(changesSent(host).map((changes) => changes.upsertArticles.map((a) => a.id))).toEqual([["a:0"]]);
    // Nothing changed since: the write on its way carries the library.
    track("same", driver.flushPending());
    // A long refresh never leaves a quiet period: the next batches are flushed while the first is written.
    store.update(markRead("a:1"));
    track("second", driver.flushPending());
    await vi.advanceTimersByTimeAsync(100);
    store.update(markRead("a:2"));
    track("third", driver.flushPending());
    await vi.advanceTimersByTimeAsync(500);
    expect(changesSent(host)).toHaveLength(1);
    expect(ended).toEqual([]);
    release();
    // The write that follows is held in its turn.
    const secondHeld = host.hold("apply_persisted_changes");
    await vi.advanceTimersByTimeAsync(0);
    const afterAll = store.get();
    expect(changesSent(host).map((changes) => changes.upsertArticles.map((a) => a.id))).toEqual([["a:0"], ["a:1", "a:2"]]);
    expect(ended).toEqual(["first", "same"]);
    secondHeld();
    await vi.advanceTimersByTimeAsync(500);
    expect(ended).toEqual(["first", "same", "second", "third"]);
    expect(changesSent(host)).toHaveLength(2);
    expect(driver.lastPersisted).toBe(afterAll);
    // With nothing waiting a flush sends nothing, and answers at once.
    track("idle", driver.flushPending());
    await vi.advanceTimersByTimeAsync(500);
    expect(changesSent(host)).toHaveLength(2);
    expect(ended.at(-1)).toBe("idle");
  });

  test("switching persistence off cancels the pending change set; on again sends it", async () => {
    const { host, store, driver } = await loaded();
    store.update(markRead("a:0"));
    driver.setPersistenceEnabled(false);
    await vi.advanceTimersByTimeAsync(500);
    expect(changesSent(host)).toHaveLength(0);
    driver.setPersistenceEnabled(true);
    await vi.advanceTimersByTimeAsync(220);
    expect(changesSent(host)).toHaveLength(1);
  });
});
