import type { Folder } from "./records";
import {
  FolderValidationError,
  addFolder,
  folderErrorText,
  folderNameKey,
  isFolderNameTaken,
  moveFolder,
  normalizeFolderName,
  sortFolders,
} from "./folders";

const folder = (id: string, name: string, position: number, createdAt = "2024-01-01T00:00:00.000Z"): Folder => ({
  id,
  name,
  position,
  createdAt,
});

function codeOf(run: () => unknown): string {
  try {
    run();
  } catch (error) {
    if (error instanceof FolderValidationError) return error.code;
    throw error;
  }
  return "none";
}

describe("folder names", () => {
  test.each([
    ["", "empty-name"],
    ["   ", "empty-name"],
    [42, "empty-name"],
    ["x".repeat(121), "name-too-long"],
    ["😀".repeat(121), "name-too-long"],
  ])("%j fails with %s", (name, code) => {
    expect(codeOf(() => normalizeFolderName(name))).toBe(code);
  });

  test("120 code points pass, outside the Basic Multilingual Plane counted once", () => {
    expect(normalizeFolderName("😀".repeat(120))).toBe("😀".repeat(120));
  });

  test("NFC and trim", () => {
    expect(normalizeFolderName("  Cafe\u0301 ")).toBe("Café");
  });

  test("full-width and case variants collide", () => {
    const folders = [folder("1", "news", 0), folder("2", "Политика", 1)];
    expect(isFolderNameTaken(folders, " Ｎｅｗｓ ")).toBe(true);
    expect(isFolderNameTaken(folders, "ПОЛИТИКА")).toBe(true);
    expect(isFolderNameTaken(folders, "news", "1")).toBe(false);
    expect(folderNameKey("Ｎｅｗｓ")).toBe("news");
  });

  test("the error carries its name, code and message; dialogs show their own text", () => {
    const error = new FolderValidationError("duplicate-name");
    expect(error.name).toBe("FolderValidationError");
    expect(error.message).toBe("A folder with this name already exists.");
    expect(folderErrorText(error, "ru")).toBe("Папка с таким названием уже существует.");
    expect(folderErrorText(new FolderValidationError("invalid-target-index"), "en")).toBe("The folder cannot be moved there.");
    expect(folderErrorText(new Error("x"), "en")).toBe("Could not update the folder.");
  });
});

describe("sortFolders", () => {
  test("by position, then creation time, name key and id; bad positions and times last", () => {
    const folders = [
      folder("d", "d", Number.NaN),
      folder("c", "b", 1, "2024-01-02T00:00:00.000Z"),
      folder("b", "a", 1, "2024-01-02T00:00:00.000Z"),
      folder("a", "z", 1, "2024-01-01T00:00:00.000Z"),
      folder("e", "e", 1, "not a date"),
      folder("f", "f", -1),
      folder("g", "g", 0),
    ];
    expect(sortFolders(folders).map((entry) => entry.id)).toEqual(["g", "a", "b", "c", "e", "d", "f"]);
  });
});

describe("addFolder", () => {
  const existing = [folder("1", "Tech", 4), folder("2", "News", Number.NaN)];

  test.each([
    [{ id: " ", name: "x", createdAt: "t" }, "empty-id"],
    [{ id: "1", name: "x", createdAt: "t" }, "duplicate-id"],
    [{ id: "3", name: " ", createdAt: "t" }, "empty-name"],
    [{ id: "3", name: "TECH", createdAt: "t" }, "duplicate-name"],
    [{ id: "3", name: "x", createdAt: " " }, "empty-created-at"],
  ])("%j fails with %s", (request, code) => {
    expect(codeOf(() => addFolder(existing, request))).toBe(code);
  });

  test("the new position follows the highest safe one", () => {
    expect(addFolder(existing, { id: " 3 ", name: " New ", createdAt: " t " })).toEqual(folder("3", "New", 5, "t"));
    expect(addFolder([], { id: "1", name: "a", createdAt: "t" }).position).toBe(0);
  });

  test("no safe position left", () => {
    expect(codeOf(() => addFolder([folder("1", "a", Number.MAX_SAFE_INTEGER)], { id: "2", name: "b", createdAt: "t" }))).toBe(
      "invalid-position",
    );
  });
});

describe("moveFolder", () => {
  const folders = [folder("a", "a", 0), folder("b", "b", 5), folder("c", "c", 9)];

  test("moves and renumbers without gaps", () => {
    expect(moveFolder(folders, "c", 0).map((entry) => [entry.id, entry.position])).toEqual([
      ["c", 0],
      ["a", 1],
      ["b", 2],
    ]);
  });

  test.each([
    [3, "a", "invalid-target-index"],
    [-1, "a", "invalid-target-index"],
    [1.5, "a", "invalid-target-index"],
    [0, "zz", "folder-not-found"],
  ])("index %d of %s fails with %s", (index, id, code) => {
    expect(codeOf(() => moveFolder(folders, id, index))).toBe(code);
  });
});
