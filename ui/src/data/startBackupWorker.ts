// Starts the backup worker from its own built asset, as a module worker; none where the page has
// no workers. The URL must stay written out here in this form: the bundler finds the worker by it
// and builds it as its own file.

import type { BackupWorker } from "./backupJobs";

export function startBackupWorker(): BackupWorker | null {
  if (typeof Worker === "undefined") return null;
  return new Worker(new URL("./kavri-backup-worker.ts", import.meta.url), { type: "module" }) as BackupWorker;
}
