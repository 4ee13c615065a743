// The backup worker: a module worker that runs one job, reaching the host itself: builds the
// backup of the host's library and writes it, or asks for the file the user opens (a backup or an
// OPML list) and reads it. Its file name is the name of the built asset that the host embeds.

import { backupWorkerSide } from "./backupJobs";
import type { BackupJobMessage } from "./backupJobs";
import { pageSchemeBackupHost } from "./pageSchemeBackupHost";

const side = backupWorkerSide(
  (message) => self.postMessage(message),
  (job) => pageSchemeBackupHost(job.messageAddress, job.region, new Date(job.now)),
);
self.addEventListener("message", (event: MessageEvent<BackupJobMessage>) => side(event.data));
