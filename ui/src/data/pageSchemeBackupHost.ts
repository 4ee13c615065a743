// The host as the backup worker reaches it: by messages posted to the page scheme, whose large
// answers (the whole library, an opened file's text) the worker reads and parses itself, and whose
// write carries the backup text as the posted body, made as bytes part by part, as the restored
// library's write to the store carries that library; the page's thread sees none of them. A
// backup's library comes without its reader copies, which the host splices into the file.

import { callByPageScheme, callByPageSchemeWithText } from "../host/pageSchemeCall";
import { normalizeArticleFields, normalizeLoadedState } from "../library/loadedState";
import { isoNow } from "../library/records";
import type { OpenedFile } from "../host/hostClient";
import type { BackupHost, BackupTarget } from "./backupJobs";
import type { BackupText, ReaderCopyMeasures } from "./restorableBackup";
import type { Snapshot } from "../library/records";

/**
 * The library of the host's answer to load_backup_library, normalised as a loaded library is: its
 * articles, which come by field (each field a list in the articles' order), made records again
 * (normalised as they are made), with the sizes of their reader copies, two per article.
 */
export function backupLibraryOfAnswer(
  answer: unknown,
  region: string,
  now: Date,
): { readonly snapshot: Snapshot; readonly readerCopies: ReaderCopyMeasures } {
  const {
    state,
    articles: fields,
    readerCopies,
  } = (answer ?? {}) as { state?: unknown; articles?: unknown; readerCopies?: unknown };
  const columns = typeof fields === "object" && fields !== null ? Object.entries(fields) : [];
  const first = columns[0]?.[1];
  const count = Array.isArray(first) ? first.length : 0;
  if (columns.length === 0 || !columns.every(([, values]) => Array.isArray(values) && values.length === count)) {
    throw new Error("the host answered the backup's library without its articles");
  }
  if (
    !Array.isArray(readerCopies) ||
    readerCopies.length !== count * 2 ||
    !readerCopies.every((size) => Number.isSafeInteger(size) && size >= 0)
  ) {
    throw new Error("the host answered the backup's library without the sizes of its reader copies");
  }
  const stored = typeof state === "object" && state !== null ? state : {};
  const snapshot = normalizeLoadedState({ ...stored, articles: [] }, region, isoNow(now));
  const articles = normalizeArticleFields(Object.fromEntries(columns) as Record<string, unknown[]>, count);
  return { snapshot: { ...snapshot, articles }, readerCopies: readerCopies as number[] };
}

/**
 * The command and arguments (all but the text, "content") that write TEXT to TARGET; a marked
 * text asks the host to splice its stored reader copies in.
 */
export function backupWriteCall(
  target: BackupTarget,
  text: BackupText,
): { readonly command: string; readonly args: Record<string, unknown> } {
  const { command, ...args } = target;
  return {
    command,
    args: {
      ...(command === "save_export_file" ? { kind: "backup", ...args } : args),
      ...(text.markedCopies === true ? { readerCopies: true } : {}),
    },
  };
}

/** NOW is the job's time, given to records the stored library has no time for. */
export function pageSchemeBackupHost(messageAddress: string, region: string, now: Date): BackupHost {
  return {
    loadLibrary: async () =>
      normalizeLoadedState(
        await callByPageScheme(messageAddress, "load_persisted_state", { includeAllBodies: true }),
        region,
        isoNow(now),
      ),
    loadLibraryWithoutCopies: async () =>
      backupLibraryOfAnswer(await callByPageScheme(messageAddress, "load_backup_library", {}), region, now),
    write: (target: BackupTarget, text: BackupText) => {
      const { command, args } = backupWriteCall(target, text);
      return callByPageSchemeWithText(messageAddress, command, args, text.parts);
    },
    openFile: async (kind) => (await callByPageScheme(messageAddress, "open_import_file", { kind })) as OpenedFile | null,
    saveLibrary: async (snapshot) => void (await callByPageScheme(messageAddress, "save_persisted_state", { state: snapshot })),
  };
}
