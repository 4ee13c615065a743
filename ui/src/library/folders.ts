// Folder rules: names compared by a case- and width-folded key, a stable display order, and the
// checks of adding and moving a folder. Failures carry a code that the folder dialogs translate.

import type { Folder, Locale } from "./records";

export type FolderValidationCode =
  | "empty-name"
  | "name-too-long"
  | "duplicate-name"
  | "empty-id"
  | "duplicate-id"
  | "empty-created-at"
  | "invalid-position"
  | "folder-not-found"
  | "invalid-target-index";

const FOLDER_MESSAGES: Readonly<Record<FolderValidationCode, string>> = {
  "empty-name": "Folder name cannot be empty.",
  "name-too-long": "Folder name cannot be longer than 120 characters.",
  "duplicate-name": "A folder with this name already exists.",
  "empty-id": "Folder id cannot be empty.",
  "duplicate-id": "Folder id must be unique.",
  "empty-created-at": "Folder creation time cannot be empty.",
  "invalid-position": "Cannot allocate a safe folder position.",
  "folder-not-found": "The folder to move does not exist.",
  "invalid-target-index": "Target folder index is outside the collection.",
};

const FOLDER_SHOWN: Readonly<Record<FolderValidationCode, readonly [string, string]>> = {
  "empty-name": ["Введите название папки.", "Enter a folder name."],
  "name-too-long": ["Название папки слишком длинное.", "The folder name is too long."],
  "duplicate-name": ["Папка с таким названием уже существует.", "A folder with this name already exists."],
  "empty-id": ["Не удалось создать папку.", "Could not create the folder."],
  "duplicate-id": ["Не удалось создать папку.", "Could not create the folder."],
  "empty-created-at": ["Не удалось создать папку.", "Could not create the folder."],
  "invalid-position": ["Не удалось изменить порядок папок.", "Could not reorder folders."],
  "folder-not-found": ["Папка больше не существует.", "The folder no longer exists."],
  "invalid-target-index": ["Папку некуда переместить.", "The folder cannot be moved there."],
};

export class FolderValidationError extends Error {
  readonly code: FolderValidationCode;

  constructor(code: FolderValidationCode) {
    super(FOLDER_MESSAGES[code]);
    this.name = "FolderValidationError";
    this.code = code;
  }
}

/** The text a folder dialog shows for a failed folder change. */
export function folderErrorText(error: unknown, locale: Locale): string {
  const pair: readonly [string, string] =
    error instanceof FolderValidationError
      ? FOLDER_SHOWN[error.code]
      : ["Не удалось изменить папку.", "Could not update the folder."];
  return locale === "en" ? pair[1] : pair[0];
}

const NAME_LIMIT = 120;
const LAST_POSITION = Number.MAX_SAFE_INTEGER;

export function normalizeFolderName(name: unknown): string {
  const normalized = (typeof name === "string" ? name : "").normalize("NFC").trim();
  if (normalized === "") throw new FolderValidationError("empty-name");
  if (Array.from(normalized).length > NAME_LIMIT) throw new FolderValidationError("name-too-long");
  return normalized;
}

export function folderNameKey(name: unknown): string {
  return normalizeFolderName(name).normalize("NFKC").toLowerCase();
}

function keyOrNull(name: unknown): string | null {
  try {
    return folderNameKey(name);
  } catch {
    return null;
  }
}

export function isFolderNameTaken(folders: readonly Folder[], name: unknown, exceptId?: string): boolean {
  const key = keyOrNull(name);
  if (key === null) return false;
  return folders.some((folder) => folder.id !== exceptId && keyOrNull(folder.name) === key);
}

function isSafePosition(position: unknown): position is number {
  return Number.isSafeInteger(position) && (position as number) >= 0;
}

function compareUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export function sortFolders(folders: readonly Folder[]): Folder[] {
  const keyed = folders.map((folder, index) => {
    const created = Date.parse(typeof folder.createdAt === "string" ? folder.createdAt : "");
    return {
      folder,
      index,
      position: isSafePosition(folder.position) ? folder.position : LAST_POSITION,
      created: Number.isNaN(created) ? LAST_POSITION : created,
      key: keyOrNull(folder.name) ?? "",
    };
  });
  keyed.sort(
    (a, b) =>
      a.position - b.position ||
      a.created - b.created ||
      compareUnits(a.key, b.key) ||
      compareUnits(String(a.folder.id), String(b.folder.id)) ||
      a.index - b.index,
  );
  return keyed.map((entry) => entry.folder);
}

export function addFolder(folders: readonly Folder[], request: { id: unknown; name: unknown; createdAt: unknown }): Folder {
  const id = (typeof request.id === "string" ? request.id : "").trim();
  if (id === "") throw new FolderValidationError("empty-id");
  if (folders.some((folder) => folder.id === id)) throw new FolderValidationError("duplicate-id");
  const name = normalizeFolderName(request.name);
  if (isFolderNameTaken(folders, name)) throw new FolderValidationError("duplicate-name");
  const createdAt = (typeof request.createdAt === "string" ? request.createdAt : "").trim();
  if (createdAt === "") throw new FolderValidationError("empty-created-at");
  const highest = folders.reduce(
    (top, folder) => (isSafePosition(folder.position) && folder.position > top ? folder.position : top),
    -1,
  );
  if (highest >= LAST_POSITION) throw new FolderValidationError("invalid-position");
  return { id, name, position: highest + 1, createdAt };
}

export function moveFolder(folders: readonly Folder[], folderId: string, targetIndex: number): Folder[] {
  if (!Number.isInteger(targetIndex) || targetIndex < 0 || targetIndex >= folders.length) {
    throw new FolderValidationError("invalid-target-index");
  }
  const ordered = sortFolders(folders);
  const from = ordered.findIndex((folder) => folder.id === folderId);
  if (from < 0) throw new FolderValidationError("folder-not-found");
  const [moving] = ordered.splice(from, 1);
  ordered.splice(targetIndex, 0, moving!);
  return renumberFolders(ordered);
}

/** Positions 0, 1, 2 … in the given order; unchanged records are kept as they are. */
export function renumberFolders(ordered: readonly Folder[]): Folder[] {
  return ordered.map((folder, index) => (folder.position === index ? folder : { ...folder, position: index }));
}
