// When the daily automatic backup is due: 24 hours after the last one, and at once when the last
// time cannot be read. A time in the future holds the next backup back until 24 hours after it.

import type { BackupSettings } from "../library/records";

export const AUTOMATIC_BACKUP_INTERVAL_MS = 86_400_000;

export function automaticBackupDue(backup: BackupSettings, nowMs: number): boolean {
  const last = backup.lastBackupAt === null ? 0 : Date.parse(backup.lastBackupAt);
  return !Number.isFinite(last) || nowMs - last >= AUTOMATIC_BACKUP_INTERVAL_MS;
}

/** Whether the page may try an automatic backup at all right now. */
export function automaticBackupWanted(
  backup: BackupSettings,
  booted: boolean,
  persistenceOn: boolean,
  running: boolean,
): boolean {
  return booted && persistenceOn && backup.automatic && backup.directory !== "" && !running;
}
