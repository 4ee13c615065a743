// The host as the backup worker reaches it: by messages posted to the page scheme, whose large
// answers (the whole library, an opened file's text) the worker reads and parses itself, and whose
// write carries the backup text as the posted body, made as bytes part by part, as the restored
// library's write to the store carries that library; the page's thread sees none of them. A
// backup's library comes without its reader copies, which the host splices into the file.

import { callByPageScheme, callByPageSchemeWithText } from "../host/pageSchemeCall";
import { normalizeLoadedState } from "../library/loadedState";
import { isoNow } from "../library/records";
import type { OpenedFile } from "../host/hostClient";
import type { BackupHost, BackupTarget } from "./backupJobs";
import type { BackupText } from "./restorableBackup";

/** NOW is the job's time, given to records the stored library has no time for. */
export function pageSchemeBackupHost(messageAddress: string, region: string, now: Date): BackupHost {
  return {
    loadLibrary: async () =>
      normalizeLoadedState(
        await callByPageScheme(messageAddress, "load_persisted_state", { includeAllBodies: true }),
        region,
        isoNow(now),
      ),
    loadLibraryWithoutCopies: async () => {
      const answer = (await callByPageScheme(messageAddress, "load_backup_library", {})) as {
        state?: unknown;
        readerCopies?: unknown;
      };
      const { readerCopies } = answer;
      if (!Array.isArray(readerCopies) || !readerCopies.every((size) => Number.isSafeInteger(size) && size >= 0)) {
        throw new Error("the host answered the backup's library without the sizes of its reader copies");
      }
      return { snapshot: normalizeLoadedState(answer.state, region, isoNow(now)), readerCopies: readerCopies as number[] };
    },
    write: (target: BackupTarget, text: BackupText) => {
      const { command, ...args } = target;
      return callByPageSchemeWithText(
        messageAddress,
        command,
        {
          ...(command === "save_export_file" ? { kind: "backup", ...args } : args),
          ...(text.markedCopies === true ? { readerCopies: true } : {}),
        },
        text.parts,
      );
    },
    openFile: async (kind) => (await callByPageScheme(messageAddress, "open_import_file", { kind })) as OpenedFile | null,
    saveLibrary: async (snapshot) => void (await callByPageScheme(messageAddress, "save_persisted_state", { state: snapshot })),
  };
}
