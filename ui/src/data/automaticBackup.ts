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

/**
 * The day on which the library was refused as a backup (too large, or a record the reader would
 * refuse), kept in the page's local storage: the library does not become restorable by itself, so
 * the automatic backup is not tried again, and does not rebuild the whole backup on every change,
 * until the next day's check.
 */
export const AUTOMATIC_BACKUP_REFUSED_KEY = "kavri:automatic-backup-refused";

export type RefusalStorage = Pick<Storage, "getItem" | "setItem">;

export function localStorageOrNull(): RefusalStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** The local calendar day of a moment, as YYYY-MM-DD. */
export function localDay(moment: Date): string {
  const two = (value: number) => String(value).padStart(2, "0");
  return `${moment.getFullYear()}-${two(moment.getMonth() + 1)}-${two(moment.getDate())}`;
}

export class AutomaticBackupRefusals {
  private day: string | null;

  constructor(private readonly storage: RefusalStorage | null) {
    let stored: string | null = null;
    try {
      stored = storage?.getItem(AUTOMATIC_BACKUP_REFUSED_KEY) ?? null;
    } catch {
      stored = null;
    }
    this.day = stored;
  }

  refusedOn(moment: Date): boolean {
    return this.day === localDay(moment);
  }

  record(moment: Date): void {
    this.day = localDay(moment);
    try {
      this.storage?.setItem(AUTOMATIC_BACKUP_REFUSED_KEY, this.day);
    } catch (error) {
      console.error("Не удалось запомнить день отказа автоматической копии KAVRI", error);
    }
  }
}
