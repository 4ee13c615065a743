// The notice of a successful database move, carried across the reload in the session's storage:
// set just before the reload and taken (read and removed) once the new page has booted, so that it
// shows exactly once, in the language the move was made in.

export const STORAGE_MOVED_KEY = "kavri:storage-moved";

export type NoticeStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export function sessionNoticeStorage(): NoticeStorage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

/**
 * Leaves the notice for the next page. A storage that refuses it only loses the notice: the
 * database has moved by then, so the reload must follow whatever happens here.
 */
export function rememberMoveNotice(storage: NoticeStorage | null, text: string): void {
  try {
    storage?.setItem(STORAGE_MOVED_KEY, text);
  } catch (error) {
    console.error("Не удалось сохранить сообщение о переносе базы KAVRI", error);
  }
}

/** The notice left by a move before the reload, removed as it is read; null when there is none. */
export function takeMoveNotice(storage: NoticeStorage | null): string | null {
  if (!storage) return null;
  try {
    const text = storage.getItem(STORAGE_MOVED_KEY);
    if (text === null) return null;
    storage.removeItem(STORAGE_MOVED_KEY);
    return text === "" ? null : text;
  } catch {
    return null;
  }
}
