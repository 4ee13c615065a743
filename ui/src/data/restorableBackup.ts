// A backup is reported as saved only when this application could restore it: the host opens no
// file over 128 MiB, and the reader refuses a record the restore would refuse. A library that
// holds such a record (an address the reader's rule refuses, say) gets a clear refusal instead of
// a file that fails on the day it is needed.

import { pick } from "../texts/translate";
import type { Locale } from "../library/records";
import { backupDocumentValue, backupTextParts, BackupFormatError, parseBackupDocument, readBackupValue } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";

/**
 * The library cannot be written as a backup this application could restore. It says why, and it
 * stays so until the library changes: trying again on the next change gives the same answer.
 */
export class BackupNotRestorable extends Error {}

/** The host's limit for an opened file, in bytes. */
export const IMPORT_LIMIT_BYTES = 134_217_728;

export function utf8Length(text: string): number {
  let bytes = 0;
  for (let index = 0; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit <= 0xdbff && index + 1 < text.length) {
      const next = text.charCodeAt(index + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        bytes += 4;
        index += 1;
      } else {
        bytes += 3;
      }
    } else bytes += 3;
  }
  return bytes;
}

export function tooLargeToRestoreMessage(locale: Locale): string {
  return pick(
    locale,
    "Резервная копия больше 128 МБ: KAVRI не сможет её открыть, поэтому она не сохранена.",
    "The backup is larger than 128 MB: KAVRI could not open it, so it was not saved.",
  );
}

export function notRestorableMessage(locale: Locale, reason: string, field = ""): string {
  return pick(
    locale,
    `Резервная копия не сохранена: KAVRI не смогла бы её восстановить. ${reason}`,
    field !== ""
      ? `The backup was not saved: KAVRI could not restore it (the field “${field}” of a record is damaged or too long).`
      : "The backup was not saved: KAVRI could not restore it (a record of the library is damaged).",
  );
}

/** A backup text in parts, whose concatenation is the text; no part ends amid a surrogate pair. */
export interface BackupText {
  readonly parts: readonly string[];
}

/** The whole text of BACKUP, for the few places that need it as one string. */
export function wholeText(backup: BackupText): string {
  return backup.parts.join("");
}

/** Whether PARTS take more than LIMIT bytes as UTF-8; counts no further than the limit. */
function longerThan(parts: readonly string[], limit: number): boolean {
  // Every UTF-16 unit takes at most three bytes, so short texts need no count.
  if (parts.reduce((units, part) => units + part.length, 0) * 3 <= limit) return false;
  let bytes = 0;
  for (const part of parts) {
    bytes += utf8Length(part);
    if (bytes > limit) return true;
  }
  return false;
}

/**
 * Throws the refusal the user sees when the text (whole or in parts) could not be restored by this
 * application. VALUE, when given, is the value the text is the JSON of, read instead of parsing
 * the text again.
 */
export function ensureRestorable(text: string | BackupText, locale: Locale, value?: unknown): void {
  const parts = typeof text === "string" ? [text] : text.parts;
  if (longerThan(parts, IMPORT_LIMIT_BYTES)) throw new BackupNotRestorable(tooLargeToRestoreMessage(locale));
  try {
    // Only whether the document reads matters here, not the time older favourites would be given.
    if (value === undefined) parseBackupDocument(parts.join(""), new Date(0));
    else readBackupValue(value, new Date(0));
  } catch (error) {
    const field = error instanceof BackupFormatError ? error.field : "";
    throw new BackupNotRestorable(notRestorableMessage(locale, error instanceof Error ? error.message : String(error), field));
  }
}

/**
 * The backup text of LIBRARY as of NOW, built and checked: throws the refusal when this application
 * could not restore it. The check reads the document's value, not its text: the library holds only
 * plain JSON values (texts, finite numbers, flags, null, lists and plain records, as it was read
 * from the host), whose JSON text parses back to an equal value, so the reader sees what it would
 * see in the file, without a second parse of up to 128 MiB and a second copy of the library. The
 * text is made in parts (backupTextParts): a library too large is refused once its count passes
 * the limit, and no string of the whole text is ever made.
 */
export function buildRestorableBackup(library: BackupLibrary, now: Date, locale: Locale): BackupText {
  const document = backupDocumentValue(library, now);
  const text = { parts: backupTextParts(document) };
  ensureRestorable(text, locale, document);
  return text;
}
