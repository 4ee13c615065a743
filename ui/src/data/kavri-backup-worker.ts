// The backup worker: a module worker that builds or reads one backup text, given and answered in
// parts, or builds the backup of the host's library and writes it, reaching the host itself. Its
// file name is the name of the built asset that the host embeds.

import { backupWorkerSide } from "./backupJobs";
import type { BackupJobMessage } from "./backupJobs";
import { pageSchemeBackupHost } from "./pageSchemeBackupHost";

const side = backupWorkerSide(
  (message) => self.postMessage(message),
  (job) => pageSchemeBackupHost(job.messageAddress, job.region, new Date(job.now)),
);
self.addEventListener("message", (event: MessageEvent<BackupJobMessage>) => side(event.data));
