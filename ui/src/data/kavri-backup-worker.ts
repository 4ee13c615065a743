// The backup worker: a module worker that builds or reads one backup text, given and answered in
// parts. Its file name is the name of the built asset that the host embeds.

import { backupWorkerSide } from "./backupJobs";
import type { BackupJobMessage } from "./backupJobs";

const side = backupWorkerSide((message) => self.postMessage(message));
self.addEventListener("message", (event: MessageEvent<BackupJobMessage>) => side(event.data));
