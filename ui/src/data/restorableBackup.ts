// A backup is reported as saved only when this application could restore it: the host opens no
// file over 128 MiB, and the reader refuses a record the restore would refuse. A library that
// holds such a record (an address the reader's rule refuses, say) gets a clear refusal instead of
// a file that fails on the day it is needed.

import { pick } from "../texts/translate";
import type { Article, Locale } from "../library/records";
import { STORED_FIELD_LIMITS } from "../library/storedFieldLimits";
import {
  backupDocumentValue,
  backupTextParts,
  BackupFormatError,
  damagedFieldMessage,
  parseBackupDocument,
  readBackupValue,
} from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";

/**
 * The library cannot be written as a backup this application could restore. It says why, and it
 * stays so until the library changes: trying again on the next change gives the same answer.
 */
export class BackupNotRestorable extends Error {}

/** The host's limit for an opened file, in bytes. */
export const IMPORT_LIMIT_BYTES = STORED_FIELD_LIMITS.backupFile;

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
  /**
   * The text holds a marker where each article's reader copy goes (markedBackupText), which the
   * host replaces with the copy it stores as it writes the file.
   */
  readonly markedCopies?: boolean;
}

/** The whole text of BACKUP, for the few places that need it as one string. */
export function wholeText(backup: BackupText): string {
  return backup.parts.join("");
}

/** Whether PARTS and EXTRA bytes beside take more than LIMIT bytes as UTF-8; counts no further than the limit. */
function longerThan(parts: readonly string[], limit: number, extra = 0): boolean {
  // Every UTF-16 unit takes at most three bytes, so short texts need no count.
  if (parts.reduce((units, part) => units + part.length, 0) * 3 + extra <= limit) return false;
  let bytes = extra;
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
  ensureReadable(
    () => (value === undefined ? parseBackupDocument(parts.join(""), new Date(0)) : readBackupValue(value, new Date(0))),
    locale,
  );
}

/** Throws the refusal the user sees when READ, the backup's reader over a text or its value, refuses it. */
function ensureReadable(read: () => unknown, locale: Locale): void {
  try {
    // Only whether the document reads matters here, not the time older favourites would be given.
    read();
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

// A reader copy's place in a marked text: the byte 0x01 and the JSON string of the article's id.
// No JSON text holds a raw 0x01 (JSON.stringify escapes every control character, in strings and
// out), so the host finds the page's markers and nothing else.
const COPY_MARK = "\u0001";
// Where JSON.stringify writes the stand-in value (COPY_MARK and the id) of an article's copy: its
// key unquoted can only stand in the text as the key itself, and its value is always a stand-in.
const STAND_IN = '"readerHtml": "\\u0001';
const MARKER_START = `"readerHtml": ${COPY_MARK}"`;

/**
 * What the host measured of each stored reader copy, two numbers per article in the library's
 * order: the copy's length (UTF-16 units, as the reader counts it) and the bytes of its JSON
 * string in the file.
 */
export type ReaderCopyMeasures = readonly number[];

/** The refusal of a reader copy too long for the backup's reader, in LOCALE. */
export function readerCopyTooLongMessage(locale: Locale): string {
  return notRestorableMessage(locale, damagedFieldMessage("readerHtml"), "readerHtml");
}

/**
 * The backup text of LIBRARY, whose articles come without their reader copies, with a marker in
 * each copy's place, built and checked as buildRestorableBackup checks a whole one: the file the
 * host writes from it (each marker replaced by the JSON string of the stored copy, which MEASURES
 * gives the sizes of) is the text buildRestorableBackup would make of the library with its copies,
 * byte for byte; the refusals are the same, before the host writes anything. The copies, most of
 * a large library, never reach the page.
 */
export function buildMarkedBackup(library: BackupLibrary, measures: ReaderCopyMeasures, now: Date, locale: Locale): BackupText {
  const { articles } = library;
  if (measures.length !== articles.length * 2) throw new Error("the host measured the reader copies of another library");
  // A library far past the limit is refused before its text is made: tens of megabytes written
  // and counted for a refusal its length alone gives.
  if (bytesAtLeast(library, measures, now) > IMPORT_LIMIT_BYTES) throw new BackupNotRestorable(tooLargeToRestoreMessage(locale));
  let extra = 0;
  let tooLong = false;
  const marked = articles.map((article, index) => {
    const id = JSON.stringify(article.id);
    // The file holds the copy's JSON string where the text holds the marker.
    extra += measures[index * 2 + 1]! - 1 - utf8Length(id);
    if (measures[index * 2]! > STORED_FIELD_LIMITS.article.readerHtml) tooLong = true;
    return { ...article, readerHtml: COPY_MARK + article.id };
  });
  const document = backupDocumentValue({ ...library, articles: marked }, now);
  const parts = backupTextParts(document).map((part) => part.replaceAll(STAND_IN, MARKER_START));
  if (longerThan(parts, IMPORT_LIMIT_BYTES, extra)) throw new BackupNotRestorable(tooLargeToRestoreMessage(locale));
  ensureReadable(() => readBackupValue(document, new Date(0)), locale);
  if (tooLong) throw new BackupNotRestorable(readerCopyTooLongMessage(locale));
  return { parts, markedCopies: true };
}

/** The fewest bytes VALUE's JSON text can take: a text at least its quotes and a byte per unit. */
function fewestBytes(value: unknown): number {
  if (typeof value === "string") return value.length + 2;
  if (value === null || value === true) return 4;
  if (value === false) return 5;
  return typeof value === "number" ? JSON.stringify(value).length : Number.NaN;
}

/** The least a value of VALUE's kind can take: the empty text, true, null, 0. */
function leastOfKind(value: unknown): unknown {
  if (typeof value === "string") return "";
  if (typeof value === "boolean") return true;
  return typeof value === "number" ? 0 : value;
}

function textBytes(parts: readonly string[]): number {
  return parts.reduce((sum, part) => sum + utf8Length(part), 0);
}

/**
 * A count the file built from LIBRARY and the copies' MEASURES takes at least, without making its
 * text: every article is written with the same keys and layout, which a stand-in with the least
 * value of each field's kind measures once, and each field's text adds at least its length in
 * UTF-16 units (a unit is at least a byte, an escape longer than what it escapes), each copy
 * exactly its JSON string's measured bytes. An article of another shape gives no count (0).
 */
export function bytesAtLeast(library: BackupLibrary, measures: ReaderCopyMeasures, now: Date): number {
  const { articles } = library;
  const first = articles[0];
  if (first === undefined) return 0;
  const keys = Object.keys(first) as (keyof Article)[];
  const stand = Object.fromEntries(keys.map((key) => [key, leastOfKind(first[key])])) as unknown as Article;
  const bare = textBytes(backupTextParts(backupDocumentValue({ ...library, articles: [] }, now)));
  // The list's brackets open onto lines of their own once it holds an article: "[\n" and "\n    ]" for "[]".
  const one = textBytes(backupTextParts(backupDocumentValue({ ...library, articles: [stand] }, now))) - bare - 6;
  const least = keys.map((key) => fewestBytes(stand[key]));
  let bytes = bare + 6 + articles.length * one + (articles.length - 1) * 2;
  for (let index = 0; index < articles.length; index += 1) {
    const article = articles[index]!;
    for (let at = 0; at < keys.length; at += 1) {
      const key = keys[at]!;
      bytes += key === "readerHtml" ? measures[index * 2 + 1]! - 2 : fewestBytes(article[key]) - least[at]!;
    }
  }
  return Number.isNaN(bytes) ? 0 : bytes;
}

/**
 * The refusal the user sees for the host's refusal of a marked text (when the library changed
 * between its reading and the write), or ERROR itself: the host words them in Russian.
 */
export function hostRefusal(error: unknown, locale: Locale): unknown {
  if (error === tooLargeToRestoreMessage("ru")) return new BackupNotRestorable(tooLargeToRestoreMessage(locale));
  if (error === readerCopyTooLongMessage("ru")) return new BackupNotRestorable(readerCopyTooLongMessage(locale));
  return error;
}
