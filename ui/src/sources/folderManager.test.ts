import { LibraryStore } from "../library/libraryStore";
import type { Snapshot } from "../library/records";
import { makeArticle, makeFeed, makeFolder, makeSnapshot } from "../library/testRecords";
import { defaultUiSettings } from "../library/uiSettings";
import { FolderManagerController } from "./folderManagerController";
import { canMove, listedFeeds, moveTargets } from "./folderManager";
import { FakeClock } from "../clock/fakeClock";

function library(): Snapshot {
  return makeSnapshot({
    folders: [makeFolder("tech", "Tech", 0), makeFolder("news", "News", 1), makeFolder("art", "Art", 2)],
    feeds: [
      makeFeed("a", { name: "Alpha", folderId: "tech", siteUrl: "https://www.alpha.test/" }),
      makeFeed("b", { name: "Beta", folderId: "tech", siteUrl: "https://beta.test/" }),
      makeFeed("c", { name: "Gamma", folderId: "tech", siteUrl: "https://gamma.test/" }),
      makeFeed("d", { name: "Delta", folderId: "" }),
      makeFeed("e", { name: "Old", folderId: "tech", subscribed: false }),
    ],
    articles: [makeArticle("a:1", "a"), makeArticle("d:1", "d", { read: true })],
  });
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
});

function setup(initial: Snapshot = library(), answer = true) {
  const store = new LibraryStore(initial);
  const toasts: string[] = [];
  const calls: string[] = [];
  let id = 0;
  const manager = new FolderManagerController({
    store,
    showToast: (text) => toasts.push(text),
    confirmations: {
      askConfirmation: (request) => {
        calls.push(`ask ${request.title}: ${request.message}`);
        return Promise.resolve(answer);
      },
    },
    markFolderRead: (folderId) => calls.push(`markFolderRead ${folderId}`),
    folderDeleted: (folderId) => calls.push(`folderDeleted ${folderId}`),
    closeMenus: () => calls.push("closeMenus"),
    newId: () => `new-${++id}`,
    clock: new FakeClock(new Date("2026-08-03T00:00:00Z")),
  });
  return { store, manager, toasts, calls };
}

const names = (state: Snapshot) => [...state.folders].sort((a, b) => a.position - b.position).map((folder) => folder.name);

describe("the folder manager", () => {
  test("opens on a known folder or on no folder, closing the menus and resetting every field", () => {
    const { manager, calls } = setup();
    manager.openFolderManager("news");
    manager.edit({ search: "x", newName: "y" });
    manager.openFolderManager("missing");
    expect(manager.get()).toMatchObject({ open: true, selectedId: "", renameText: "", search: "", newName: "", error: "" });
    manager.openFolderManager("news");
    expect(manager.get()).toMatchObject({ selectedId: "news", renameText: "News" });
    expect(calls).toEqual(["closeMenus", "closeMenus", "closeMenus"]);
  });

  // [what is done, the steps, the folders afterwards, the error, the toasts]
  type Step = (manager: FolderManagerController) => void;
  const table: ReadonlyArray<readonly [string, Step[], string[], string, string[]]> = [
    [
      "create a folder",
      [(m) => m.edit({ newName: "  Science " }), (m) => m.create()],
      ["Tech", "News", "Art", "Science"],
      "",
      ["Папка «Science» создана."],
    ],
    [
      "create a name taken in another case and with spaces",
      [(m) => m.edit({ newName: " tECH " }), (m) => m.create()],
      ["Tech", "News", "Art"],
      "Папка с таким названием уже существует.",
      [],
    ],
    [
      "create a name taken in full-width letters",
      [(m) => m.edit({ newName: "ＮＥＷＳ" }), (m) => m.create()],
      ["Tech", "News", "Art"],
      "Папка с таким названием уже существует.",
      [],
    ],
    [
      "create a name too long",
      [(m) => m.edit({ newName: "x".repeat(121) }), (m) => m.create()],
      ["Tech", "News", "Art"],
      "Название папки слишком длинное.",
      [],
    ],
    [
      "rename",
      [(m) => m.choose("news"), (m) => m.edit({ renameText: " World " }), (m) => m.rename()],
      ["Tech", "World", "Art"],
      "",
      ["Папка переименована."],
    ],
    [
      "rename to another folder's name",
      [(m) => m.choose("news"), (m) => m.edit({ renameText: "art" }), (m) => m.rename()],
      ["Tech", "News", "Art"],
      "Папка с таким названием уже существует.",
      [],
    ],
    ["move down", [(m) => m.choose("tech"), (m) => m.shift(1)], ["News", "Tech", "Art"], "", []],
    ["move up", [(m) => m.choose("art"), (m) => m.shift(-1)], ["Tech", "Art", "News"], "", []],
    ["move the first up: nothing", [(m) => m.choose("tech"), (m) => m.shift(-1)], ["Tech", "News", "Art"], "", []],
    ["move the last down: nothing", [(m) => m.choose("art"), (m) => m.shift(1)], ["Tech", "News", "Art"], "", []],
  ];
  test.each(table)("%s", (_, steps, folders, error, toasts) => {
    const run = setup();
    for (const step of steps) step(run.manager);
    expect(names(run.store.get())).toEqual(folders);
    expect(run.manager.get().error).toBe(error);
    expect(run.toasts).toEqual(toasts);
    const positions = run.store
      .get()
      .folders.map((folder) => folder.position)
      .sort();
    expect(new Set(positions).size).toBe(positions.length);
  });

  test("a created folder is chosen at once and its field emptied", () => {
    const { manager, store } = setup();
    manager.edit({ newName: "Science" });
    manager.create();
    expect(manager.get()).toMatchObject({ selectedId: "new-1", renameText: "Science", newName: "" });
    expect(store.get().folders.find((folder) => folder.id === "new-1")).toMatchObject({
      position: 3,
      createdAt: "2026-08-03T00:00:00.000Z",
    });
  });

  test("deleting asks first; the feeds go to no folder, the other folders renumber and the first is chosen", async () => {
    const { manager, store, calls, toasts } = setup();
    manager.openFolderManager("tech");
    await manager.remove();
    const state = store.get();
    expect(names(state)).toEqual(["News", "Art"]);
    expect(state.folders.map((folder) => folder.position)).toEqual([0, 1]);
    expect(state.feeds.filter((feed) => feed.folderId === "").map((feed) => feed.id)).toEqual(["a", "b", "c", "d", "e"]);
    expect(calls.slice(1)).toEqual([
      "ask УДАЛЕНИЕ ПАПКИ: Удалить папку «Tech»?\n\nИсточники останутся в приложении и будут перемещены в «Без папки».",
      "folderDeleted tech",
    ]);
    expect(manager.get().selectedId).toBe("news");
    expect(toasts).toEqual(["Папка удалена. Подписки сохранены."]);
  });

  test("a delete declined changes nothing; the only folder deleted leaves no folder chosen with its feeds listed", async () => {
    const declined = setup(library(), false);
    declined.manager.openFolderManager("tech");
    const before = declined.store.get();
    await declined.manager.remove();
    expect(declined.store.get()).toBe(before);

    const only = setup(makeSnapshot({ folders: [makeFolder("x", "Only", 0)], feeds: [makeFeed("f", { folderId: "x" })] }));
    only.manager.openFolderManager("x");
    await only.manager.remove();
    expect(only.manager.get().selectedId).toBe("");
    expect(listedFeeds(only.store.get(), "", "", "ru").map((feed) => feed.id)).toEqual(["f"]);
  });

  test("three ticked, one hidden by the search, all three move and the toast counts 3", () => {
    const { manager, store, toasts } = setup();
    manager.openFolderManager("tech");
    for (const id of ["a", "b", "c"]) manager.tick(id);
    manager.edit({ search: "alpha", target: "news" });
    expect(listedFeeds(store.get(), "tech", "alpha", "ru").map((feed) => feed.id)).toEqual(["a"]);
    manager.move();
    expect(
      store
        .get()
        .feeds.filter((feed) => feed.folderId === "news")
        .map((feed) => feed.id),
    ).toEqual(["a", "b", "c"]);
    expect(manager.get().ticked.size).toBe(0);
    expect(toasts).toEqual(["Источники перемещены: 3."]);
  });

  test("a move to a folder that went meanwhile is refused", () => {
    const { manager, store } = setup();
    manager.openFolderManager("tech");
    manager.tick("a");
    manager.edit({ target: "art" });
    store.update((state) => ({ ...state, folders: state.folders.filter((folder) => folder.id !== "art") }));
    const before = store.get();
    manager.move();
    expect(store.get()).toBe(before);
    expect(manager.get().error).toBe("Выбранная папка больше не существует.");
  });

  test("select all ticks every listed feed, and unticks them when all are ticked; earlier ticks stay", () => {
    const { manager } = setup();
    manager.openFolderManager("tech");
    manager.tick("c");
    manager.edit({ search: "a" });
    manager.tickAll();
    expect([...manager.get().ticked].sort()).toEqual(["a", "b", "c"]);
    manager.edit({ search: "alpha" });
    manager.tickAll();
    expect([...manager.get().ticked].sort()).toEqual(["b", "c"]);
  });

  test("the move targets never offer the chosen folder; no folder to no folder stays disabled", () => {
    const folders = library().folders;
    expect(moveTargets(folders, "news").map((target) => target.id)).toEqual(["", "tech", "art"]);
    expect(moveTargets(folders, "").map((target) => target.id)).toEqual(["", "tech", "news", "art"]);
    expect(canMove(new Set(["d"]), "", "")).toBe(false);
    expect(canMove(new Set(["d"]), "tech", "")).toBe(true);
    expect(canMove(new Set(), "tech", "")).toBe(false);
  });

  test("lists the subscribed feeds of the chosen folder by name and site, in the interface's language", () => {
    const english = { ...library(), ui: defaultUiSettings("en") };
    expect(listedFeeds(english, "tech", "", "en").map((feed) => feed.id)).toEqual(["a", "b", "c"]);
    expect(listedFeeds(english, "tech", " GAMMA.TEST ", "en").map((feed) => feed.id)).toEqual(["c"]);
    expect(listedFeeds(english, "", "", "en").map((feed) => feed.id)).toEqual(["d"]);
  });

  test("mark read hands the chosen folder to the sources pane", () => {
    const { manager, calls } = setup();
    manager.openFolderManager("tech");
    manager.markRead();
    expect(calls.at(-1)).toBe("markFolderRead tech");
  });
});
