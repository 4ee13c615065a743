// The backup worker: a module worker that builds or reads one backup text and answers with one
// reply. Its file name is the name of the built asset that the host embeds.

import { answerBackupJob } from "./backupJobs";
import type { BackupJob } from "./backupJobs";

self.addEventListener("message", (event: MessageEvent<BackupJob>) => {
  self.postMessage(answerBackupJob(event.data));
});
