// Building and reading backup texts away from the page's thread. A backup of a large library is
// a JSON text of up to 128 MiB: reading the library from the host, writing the text, counting its
// bytes and reading it back through the validating reader takes seconds, during which the page
// would answer no click. Each job runs in a module worker of its own (kavri-backup-worker), which
// ends with the job; where no worker can be made (the test environment, a page without the host)
// the same steps run in the page.
//
// A backup is made by the worker from end to end: it asks the host for the whole library, parses
// the answer, builds and checks the text and hands it to the host's write itself, so that neither
// the library nor the text crosses to the page. The host's own library comes without its reader
// copies, which may be most of it (a hundred megabytes and more): the worker is told only each
// copy's size, builds the text with a marker in each copy's place and checks it with those sizes,
// and the host splices the copies it stores into the file as it writes it. A file the user opens (a backup or an OPML list)
// is asked for by the worker too: the host's file dialog answers the worker, which reads the text
// and answers the page only what it found in it, a backup's library in parts, one part per
// message, or an OPML list's entries. The page never holds or parses the opened text. A backup
// the user restores is written to the store by the worker too, which keeps the library it read
// until the page says whether (and with which of its own settings) to restore it: the page's thread
// never writes out the whole restored library's text.

import type { Article, BackupSettings, Locale, Snapshot, Theme, UiSettings } from "../library/records";
import type { OpenedFile } from "../host/hostClient";
import { BackupFormatError, parseBackupDocument } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import { OPML_MESSAGES, OpmlFormatError, parseOpmlDocument } from "./opmlExchange";
import type { OpmlEntry } from "./opmlExchange";
import { BackupNotRestorable, buildMarkedBackup, buildRestorableBackup, hostRefusal } from "./restorableBackup";
import type { BackupText, ReaderCopyMeasures } from "./restorableBackup";

/** Articles per message: each part a few milliseconds to copy. */
const ARTICLES_PER_PART = 1000;

/**
 * How long an opened OPML list may take to read once the dialog has answered. The largest list
 * the limits let through is read in about a second; a file that takes longer is refused as too
 * large rather than left to hold the import.
 */
export const OPML_READ_BOUND_MS = 20_000;

export type BackupFailureKind = "not-restorable" | "format" | "opml" | "other";

/** Where a backup built from the host's library goes: the save dialog's file or the backup folder. */
export type BackupTarget =
  | { readonly command: "save_export_file"; readonly suggestedName: string }
  | { readonly command: "write_automatic_backup"; readonly directory: string; readonly fileName: string };

/** Where the worker posts its commands to the host, and the system's region the library is read with. */
interface HostAddress {
  readonly messageAddress: string;
  readonly region: string;
}

/** What the page posts: one job, a backup to build and write, or a file the user opens to read. */
export type BackupJobMessage =
  | (HostAddress & {
      readonly kind: "write";
      readonly target: BackupTarget;
      /** The page's theme, for a stored library that keeps none. */
      readonly theme: Theme;
      readonly now: number;
      readonly locale: Locale;
    })
  | (HostAddress & { readonly kind: "open"; readonly fileKind: "backup" | "opml"; readonly now: number })
  /** After an opened backup is held: restore it, with the page's own backup settings and fitted UI settings. */
  | { readonly kind: "save"; readonly backup: BackupSettings; readonly ui: UiSettings };

/** What the worker answers: the steps, the result's head and parts, then the end with the outcome. */
export type BackupReplyMessage =
  | { readonly kind: "opened"; readonly name: string }
  | { readonly kind: "library"; readonly library: BackupLibrary }
  | { readonly kind: "articles"; readonly articles: readonly Article[] }
  | { readonly kind: "entries"; readonly entries: readonly OpmlEntry[] }
  | { readonly kind: "loaded" }
  /** The opened backup is read and answered; the worker keeps it for its restore. */
  | { readonly kind: "held" }
  | { readonly kind: "writing" }
  | { readonly kind: "written"; readonly answer: unknown }
  | { readonly kind: "done" }
  | { readonly kind: "failed"; readonly message: string; readonly failure: BackupFailureKind; readonly field: string };

export interface BackupWorker {
  postMessage(message: BackupJobMessage): void;
  addEventListener(type: "message", listener: (event: MessageEvent<BackupReplyMessage>) => void): void;
  addEventListener(type: "error", listener: (event: ErrorEvent) => void): void;
  terminate(): void;
}

export type StartBackupWorker = () => BackupWorker | null;

/**
 * The host as a job reaches it: the whole stored library, normalised; the write of the backup
 * text with its answer; the open dialog with the chosen file; the write of a restored library as
 * the whole store. The worker's own sends its commands by the page scheme.
 */
export interface BackupHost {
  loadLibrary(): Promise<Snapshot>;
  /**
   * The stored library with every reader copy left out (each article's readerHtml empty) and the
   * sizes of the copies, which the host splices into a marked text as it writes it; absent where
   * the host splices none (the page's own host), whose library comes whole.
   */
  loadLibraryWithoutCopies?(): Promise<{ readonly snapshot: Snapshot; readonly readerCopies: ReaderCopyMeasures }>;
  write(target: BackupTarget, text: BackupText): Promise<unknown>;
  openFile(kind: "backup" | "opml"): Promise<OpenedFile | null>;
  saveLibrary(snapshot: Snapshot): Promise<void>;
}

export type WriteJob = Extract<BackupJobMessage, { kind: "write" }>;
export type OpenJob = Extract<BackupJobMessage, { kind: "open" }>;
type SaveJob = Extract<BackupJobMessage, { kind: "save" }>;

/** The steps of a write job the page hears of: the library read from the host, the checked text on its way to it. */
export type WriteStep = "loaded" | "writing";

function* articleParts(articles: readonly Article[]): Generator<readonly Article[]> {
  for (let at = 0; at < articles.length; at += ARTICLES_PER_PART) yield articles.slice(at, at + ARTICLES_PER_PART);
}

function failureMessage(error: unknown): BackupReplyMessage {
  const message = error instanceof Error ? error.message : String(error);
  if (error instanceof BackupNotRestorable) return { kind: "failed", message, failure: "not-restorable", field: "" };
  if (error instanceof BackupFormatError) return { kind: "failed", message, failure: "format", field: error.field };
  if (error instanceof OpmlFormatError) return { kind: "failed", message, failure: "opml", field: "" };
  return { kind: "failed", message, failure: "other", field: "" };
}

/** The backup text of the host's whole library, checked, written to TARGET; answers the write's answer. */
async function writeFromHost(job: WriteJob, host: BackupHost, step: (kind: WriteStep) => void): Promise<unknown> {
  const bare = host.loadLibraryWithoutCopies === undefined ? null : await host.loadLibraryWithoutCopies();
  const loaded = bare?.snapshot ?? (await host.loadLibrary());
  step("loaded");
  const library = {
    folders: loaded.folders,
    feeds: loaded.feeds,
    articles: loaded.articles,
    theme: loaded.theme ?? job.theme,
    ui: loaded.ui,
  };
  const now = new Date(job.now);
  const built =
    bare === null
      ? buildRestorableBackup(library, now, job.locale)
      : buildMarkedBackup(library, bare.readerCopies, now, job.locale);
  step("writing");
  try {
    return await host.write(job.target, built);
  } catch (error) {
    throw hostRefusal(error, job.locale);
  }
}

/**
 * Asks the host for the file the user chooses and answers what it holds, read where this runs;
 * answers an opened backup's library, which the caller keeps for its restore.
 */
async function openFromHost(
  job: OpenJob,
  host: BackupHost,
  post: (message: BackupReplyMessage) => void,
): Promise<BackupLibrary | null> {
  const file = await host.openFile(job.fileKind);
  if (file === null) return null;
  post({ kind: "opened", name: file.name });
  if (job.fileKind === "opml") {
    post({ kind: "entries", entries: parseOpmlDocument(file.content) });
    return null;
  }
  const library = parseBackupDocument(file.content, new Date(job.now));
  post({ kind: "library", library: { ...library, articles: [] } });
  for (const part of articleParts(library.articles)) post({ kind: "articles", articles: part });
  return library;
}

/**
 * The worker's side: runs the one job of each message and answers through POST with its steps,
 * the result in parts and "done", or "failed"; an opened backup ends with "held" instead, and the
 * library it read is kept for the "save" that may follow. A job reaches the host (HOST_FOR)
 * itself, so that neither the library nor a backup's or an opened file's text ever crosses to the
 * page.
 */
export function backupWorkerSide(
  post: (message: BackupReplyMessage) => void,
  hostFor: (job: Exclude<BackupJobMessage, SaveJob>) => BackupHost | null,
): (message: BackupJobMessage) => void {
  let held: { readonly library: BackupLibrary; readonly host: BackupHost } | null = null;
  const end = (work: Promise<unknown>) =>
    work.then(
      () => post({ kind: "done" }),
      (error: unknown) => post(failureMessage(error)),
    );
  return (job) => {
    if (job.kind === "save") {
      const kept = held;
      held = null;
      if (kept === null) post(failureMessage(new Error("the backup worker holds no backup to restore")));
      else void end(kept.host.saveLibrary({ ...kept.library, backup: job.backup, ui: job.ui }));
      return;
    }
    const host = hostFor(job);
    if (host === null) {
      post(failureMessage(new Error("the backup worker has no way to the host")));
      return;
    }
    if (job.kind === "write") {
      void end(writeFromHost(job, host, (kind) => post({ kind })).then((answer) => post({ kind: "written", answer })));
      return;
    }
    const opened = openFromHost(job, host, post);
    void opened.then(
      (library) => {
        if (library === null) {
          post({ kind: "done" });
          return;
        }
        held = { library, host };
        post({ kind: "held" });
      },
      (error: unknown) => post(failureMessage(error)),
    );
  };
}

/** The same steps in the page, for where no worker can be made: each message a task of its own. */
function pageWorker(host: BackupHost): BackupWorker {
  let listener: ((event: MessageEvent<BackupReplyMessage>) => void) | null = null;
  const side = backupWorkerSide(
    (message) => {
      setTimeout(() => listener?.({ data: message } as MessageEvent<BackupReplyMessage>), 0);
    },
    () => host,
  );
  return {
    postMessage: (message) => setTimeout(() => side(message), 0),
    addEventListener: (type: "message" | "error", handler: unknown) => {
      if (type === "message") listener = handler as (event: MessageEvent<BackupReplyMessage>) => void;
    },
    terminate: () => (listener = null),
  };
}

function failureOf(reply: Extract<BackupReplyMessage, { kind: "failed" }>): Error {
  if (reply.failure === "not-restorable") return new BackupNotRestorable(reply.message);
  if (reply.failure === "format") return new BackupFormatError(reply.message, reply.field);
  if (reply.failure === "opml") return new OpmlFormatError(reply.message);
  return new Error(reply.message);
}

/** A worker that holds an opened backup: told to restore it to the store, or let go of. */
export interface HeldBackup {
  /** Writes the held library to the store, with the page's BACKUP settings and UI settings. */
  restore(backup: BackupSettings, ui: UiSettings): Promise<void>;
  /** Ends the worker; what it holds is dropped. */
  release(): void;
}

interface Gathered {
  /** The opened file's name; null when the user chose none. */
  name: string | null;
  library: BackupLibrary | null;
  readonly articles: Article[];
  entries: readonly OpmlEntry[];
  written: unknown;
  /** The worker holding an opened backup, when the job ended so. */
  held: HeldBackup | null;
}

interface Hearing {
  /** Hears each step of a write job. */
  readonly step?: (kind: WriteStep) => void;
  /** Hears that the chosen file is being read; answers a bound in ms on the reading, or null for none. */
  readonly opened?: () => number | null;
  /** The failure a job that overruns its bound ends with. */
  readonly overrun?: () => Error;
}

/**
 * Posts JOB to the worker START makes (or to the page's own steps over PAGE_HOST) and gathers the
 * answer's parts until its end: the worker's "done" or "failed", which end the worker too, or its
 * "held", which hands the worker over in the answer until it is told to restore what it holds.
 */
function run(job: BackupJobMessage, start: StartBackupWorker, pageHost: BackupHost, hearing: Hearing = {}): Promise<Gathered> {
  const worker = start() ?? pageWorker(pageHost);
  const gathered: Gathered = { name: null, library: null, articles: [], entries: [], written: undefined, held: null };
  let bound: ReturnType<typeof setTimeout> | undefined;
  // The end of the part of the job the page waits for now: the reading, then the restore.
  let waiting: { resolve: () => void; reject: (error: Error) => void } | null = null;
  const wait = () => new Promise<void>((resolve, reject) => (waiting = { resolve, reject }));
  const end = (error: Error | null, held = false) => {
    clearTimeout(bound);
    if (!held) worker.terminate();
    const ended = waiting;
    waiting = null;
    if (error === null) ended?.resolve();
    else ended?.reject(error);
  };
  const holding: HeldBackup = {
    restore: (backup, ui) => {
      const restored = wait();
      worker.postMessage({ kind: "save", backup, ui });
      return restored;
    },
    release: () => end(new Error("the held backup was let go of")),
  };
  worker.addEventListener("message", (event) => {
    const reply = event.data;
    if (reply.kind === "library") gathered.library = reply.library;
    else if (reply.kind === "articles") for (const article of reply.articles) gathered.articles.push(article);
    else if (reply.kind === "entries") gathered.entries = reply.entries;
    else if (reply.kind === "written") gathered.written = reply.answer;
    else if (reply.kind === "loaded" || reply.kind === "writing") hearing.step?.(reply.kind);
    else if (reply.kind === "opened") {
      gathered.name = reply.name;
      const ms = hearing.opened?.() ?? null;
      if (ms !== null) bound = setTimeout(() => end(hearing.overrun?.() ?? new Error("the backup worker ran out of time")), ms);
    } else if (reply.kind === "done") end(null);
    else if (reply.kind === "held") {
      gathered.held = holding;
      end(null, true);
    } else end(failureOf(reply));
  });
  worker.addEventListener("error", (event) => end(new Error(event.message || "the backup worker failed")));
  const answered = wait().then(() => gathered);
  worker.postMessage(job);
  return answered;
}

/**
 * Builds the checked backup of the host's whole stored library and writes it to TARGET, all in the
 * worker START makes, which reaches the host itself; where it makes none, in the page through
 * PAGE_HOST; STEP hears when the library is read and when the checked text goes to the host.
 * Answers the write's answer (the saved file's path, or null when the user cancelled).
 */
export async function writeHostBackup(
  target: BackupTarget,
  options: {
    readonly theme: Theme;
    readonly now: Date;
    readonly locale: Locale;
    readonly messageAddress: string;
    readonly region: string;
  },
  start: StartBackupWorker,
  pageHost: BackupHost,
  step: (kind: WriteStep) => void = () => undefined,
): Promise<unknown> {
  const gathered = await run({ kind: "write", target, ...options, now: options.now.getTime() }, start, pageHost, { step });
  return gathered.written;
}

/** Where an open job reaches the host, and what the page is told of its reading. */
export interface OpenOptions {
  readonly messageAddress: string;
  readonly now: Date;
  /** Hears that the user chose a file, which is now being read. */
  readonly reading?: () => void;
}

/**
 * The backup the user chooses in the host's dialog, read and checked in the worker: its name and
 * library, and the worker that holds it for its restore (which the caller lets go of in the end);
 * null when none was chosen.
 */
export async function openHostBackup(
  options: OpenOptions,
  start: StartBackupWorker,
  pageHost: BackupHost,
): Promise<{ readonly name: string; readonly library: BackupLibrary; readonly held: HeldBackup } | null> {
  const { now, reading, messageAddress } = options;
  const address = { messageAddress, region: "" };
  const opened = () => {
    reading?.();
    return null;
  };
  const gathered = await run({ kind: "open", fileKind: "backup", now: now.getTime(), ...address }, start, pageHost, { opened });
  if (gathered.name === null) return null;
  if (gathered.library === null || gathered.held === null) {
    gathered.held?.release();
    throw new Error("the backup worker answered a reading without a library");
  }
  return { name: gathered.name, library: { ...gathered.library, articles: gathered.articles }, held: gathered.held };
}

/**
 * The OPML list the user chooses in the host's dialog, read in the worker within OPML_READ_BOUND_MS
 * of the choice (BOUND_MS in tests): its name and entries, or null when none was chosen. A list
 * that takes longer ends with the import's own refusal of a list too large.
 */
export async function openHostOpml(
  options: OpenOptions,
  start: StartBackupWorker,
  pageHost: BackupHost,
  boundMs: number = OPML_READ_BOUND_MS,
): Promise<{ readonly name: string; readonly entries: readonly OpmlEntry[] } | null> {
  const { now, reading, messageAddress } = options;
  const address = { messageAddress, region: "" };
  const gathered = await run({ kind: "open", fileKind: "opml", now: now.getTime(), ...address }, start, pageHost, {
    opened: () => {
      reading?.();
      return boundMs;
    },
    overrun: () => new OpmlFormatError(OPML_MESSAGES.tooDeep),
  });
  return gathered.name === null ? null : { name: gathered.name, entries: gathered.entries };
}
