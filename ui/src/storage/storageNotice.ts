// Texts carried across a reload in the session's storage: set just before the reload and taken
// (read and removed) once the new page has booted, so that each shows exactly once, in the
// language of the page that left it.
//
// - The notice of a successful database move.
// - A failure of the full reset: the page reloads after any failure of the host's reset (it may
//   have deleted part of the files, so only a new load shows what the store holds) and after a
//   failure to clear what lies beside the database; the new page shows it in the data dialog.

export const STORAGE_MOVED_KEY = "kavri:storage-moved";
export const RESET_FAILED_KEY = "kavri:reset-failed";

export type NoticeStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export function sessionNoticeStorage(): NoticeStorage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

/**
 * Leaves the text for the next page. A storage that refuses it only loses the text: the database
 * has changed by then, so the reload must follow whatever happens here.
 */
function leave(storage: NoticeStorage | null, key: string, text: string): void {
  try {
    storage?.setItem(key, text);
  } catch (error) {
    console.error("Не удалось сохранить сообщение для перезагруженной страницы KAVRI", error);
  }
}

/** The text left under KEY before the reload, removed as it is read; null when there is none. */
function take(storage: NoticeStorage | null, key: string): string | null {
  if (!storage) return null;
  try {
    const text = storage.getItem(key);
    if (text === null) return null;
    storage.removeItem(key);
    return text === "" ? null : text;
  } catch {
    return null;
  }
}

export function rememberMoveNotice(storage: NoticeStorage | null, text: string): void {
  leave(storage, STORAGE_MOVED_KEY, text);
}

export function takeMoveNotice(storage: NoticeStorage | null): string | null {
  return take(storage, STORAGE_MOVED_KEY);
}

export function rememberResetFailure(storage: NoticeStorage | null, text: string): void {
  leave(storage, RESET_FAILED_KEY, text);
}

export function takeResetFailure(storage: NoticeStorage | null): string | null {
  return take(storage, RESET_FAILED_KEY);
}
