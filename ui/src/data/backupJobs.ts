// Building and reading backup texts away from the page's thread. A backup of a large library is
// a JSON text of up to 128 MiB: reading the library from the host, writing the text, counting its
// bytes and reading it back through the validating reader takes seconds, during which the page
// would answer no click. Each job runs in a module worker of its own (kavri-backup-worker), which
// ends with the job; where no worker can be made (the test environment) the same steps run in the
// page.
//
// A backup is made by the worker from end to end: it asks the host for the whole library, parses
// the answer, builds and checks the text and hands it to the host's write itself, so that neither
// the library nor the text crosses to the page. A backup the user opens arrives in the page as the
// file's text; handing it to the worker in one message would copy it in one task of the page's
// thread, so the text goes in parts, and its library comes back in parts, one part per message,
// with a turn of the page's event loop between two of the page's own.

import type { Article, Locale, Snapshot, Theme } from "../library/records";
import { BackupFormatError, buildBackupDocument, parseBackupDocument } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import { BackupNotRestorable, ensureRestorable } from "./restorableBackup";

/** Articles per message, and UTF-16 units of text per message: each part a few milliseconds to copy. */
const ARTICLES_PER_PART = 1000;
const UNITS_PER_PART = 2 * 1024 * 1024;

export type BackupFailureKind = "not-restorable" | "format" | "other";

/** Where a backup built from the host's library goes: the save dialog's file or the backup folder. */
export type BackupTarget =
  | { readonly command: "save_export_file"; readonly suggestedName: string }
  | { readonly command: "write_automatic_backup"; readonly directory: string; readonly fileName: string };

/** What the page posts: a job's head, its parts, and its end. */
export type BackupJobMessage =
  | {
      readonly kind: "write";
      readonly target: BackupTarget;
      /** The page's theme, for a stored library that keeps none. */
      readonly theme: Theme;
      readonly now: number;
      readonly locale: Locale;
      /** Where the worker posts its commands to the host, and the system's region the library is read with. */
      readonly messageAddress: string;
      readonly region: string;
    }
  | { readonly kind: "read"; readonly now: number }
  | { readonly kind: "text"; readonly text: string }
  | { readonly kind: "end" };

/** What the worker answers: the result's head and parts, then the end with the outcome. */
export type BackupReplyMessage =
  | { readonly kind: "library"; readonly library: BackupLibrary }
  | { readonly kind: "articles"; readonly articles: readonly Article[] }
  | { readonly kind: "text"; readonly text: string }
  | { readonly kind: "loaded" }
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
 * The host as a write job reaches it: the whole stored library, normalised, and the write of the
 * backup text with its answer. The worker's own sends its commands by the page scheme.
 */
export interface BackupHost {
  loadLibrary(): Promise<Snapshot>;
  write(target: BackupTarget, text: string): Promise<unknown>;
}

export type WriteJob = Extract<BackupJobMessage, { kind: "write" }>;

/** The steps of a write job the page hears of: the library read from the host, the checked text on its way to it. */
export type WriteStep = "loaded" | "writing";

function* articleParts(articles: readonly Article[]): Generator<readonly Article[]> {
  for (let at = 0; at < articles.length; at += ARTICLES_PER_PART) yield articles.slice(at, at + ARTICLES_PER_PART);
}

function* textParts(text: string): Generator<string> {
  for (let at = 0; at < text.length; at += UNITS_PER_PART) yield text.slice(at, at + UNITS_PER_PART);
}

function failureMessage(error: unknown): BackupReplyMessage {
  const message = error instanceof Error ? error.message : String(error);
  if (error instanceof BackupNotRestorable) return { kind: "failed", message, failure: "not-restorable", field: "" };
  if (error instanceof BackupFormatError) return { kind: "failed", message, failure: "format", field: error.field };
  return { kind: "failed", message, failure: "other", field: "" };
}

/** The backup text of the host's whole library, checked, written to TARGET; answers the write's answer. */
async function writeFromHost(job: WriteJob, host: BackupHost, step: (kind: WriteStep) => void): Promise<unknown> {
  const loaded = await host.loadLibrary();
  step("loaded");
  const built = buildBackupDocument(
    {
      folders: loaded.folders,
      feeds: loaded.feeds,
      articles: loaded.articles,
      theme: loaded.theme ?? job.theme,
      ui: loaded.ui,
    },
    new Date(job.now),
  );
  ensureRestorable(built, job.locale);
  step("writing");
  return host.write(job.target, built);
}

/**
 * The worker's side: gathers one job from its messages and, at its end, answers through POST with
 * the result in parts and "done", or "failed". A write job goes to HOST itself and answers only
 * the write's answer, so that neither the library nor its text ever crosses to the page.
 */
export function backupWorkerSide(
  post: (message: BackupReplyMessage) => void,
  hostFor: (job: WriteJob) => BackupHost | null,
): (message: BackupJobMessage) => void {
  let head: Extract<BackupJobMessage, { kind: "read" }> | null = null;
  let text: string[] = [];
  const write = (job: WriteJob) => {
    const host = hostFor(job);
    if (host === null) {
      post(failureMessage(new Error("the backup worker has no way to the host")));
      return;
    }
    writeFromHost(job, host, (kind) => post({ kind })).then(
      (answer) => {
        post({ kind: "written", answer });
        post({ kind: "done" });
      },
      (error: unknown) => post(failureMessage(error)),
    );
  };
  return (message) => {
    switch (message.kind) {
      case "write":
        head = null;
        write(message);
        return;
      case "read":
        head = message;
        text = [];
        return;
      case "text":
        text.push(message.text);
        return;
      case "end":
        break;
    }
    try {
      if (head === null) throw new Error("the backup worker got the end of a job it was not given");
      const library = parseBackupDocument(text.join(""), new Date(head.now));
      text = [];
      post({ kind: "library", library: { ...library, articles: [] } });
      for (const part of articleParts(library.articles)) post({ kind: "articles", articles: part });
      post({ kind: "done" });
    } catch (error) {
      post(failureMessage(error));
    }
  };
}

/** The same steps in the page, for where no worker can be made: each message a task of its own. */
function pageWorker(host: BackupHost | null): BackupWorker {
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
  return new Error(reply.message);
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

interface Gathered {
  /** Joined by concatenation, which leaves the flat copy to whoever reads the text. */
  text: string;
  library: BackupLibrary | null;
  readonly articles: Article[];
  written: unknown;
}

/** Posts the job's messages one turn apart and gathers the answer's parts until its end. */
async function run(
  messages: Iterable<BackupJobMessage>,
  start: StartBackupWorker,
  pageHost: BackupHost | null = null,
  step: (kind: WriteStep) => void = () => undefined,
): Promise<Gathered> {
  const worker = start() ?? pageWorker(pageHost);
  const gathered: Gathered = { text: "", library: null, articles: [], written: undefined };
  const answered = new Promise<Gathered>((resolve, reject) => {
    worker.addEventListener("message", (event) => {
      const reply = event.data;
      if (reply.kind === "text") gathered.text += reply.text;
      else if (reply.kind === "library") gathered.library = reply.library;
      else if (reply.kind === "written") gathered.written = reply.answer;
      else if (reply.kind === "loaded" || reply.kind === "writing") step(reply.kind);
      else if (reply.kind === "articles") for (const article of reply.articles) gathered.articles.push(article);
      else {
        worker.terminate();
        if (reply.kind === "done") resolve(gathered);
        else reject(failureOf(reply));
      }
    });
    worker.addEventListener("error", (event) => {
      worker.terminate();
      reject(new Error(event.message || "the backup worker failed"));
    });
  });
  // A failure before the posting ends must not go unheard while the posting still waits.
  answered.catch(() => undefined);
  for (const message of messages) {
    worker.postMessage(message);
    await nextTurn();
  }
  return answered;
}

/**
 * Builds the checked backup of the host's whole stored library and writes it to TARGET, all in the
 * worker START makes, which reaches the host itself; where it makes none, in the page through
 * PAGE_HOST; STEP hears when the library is read and when the checked text goes to the host. Answers the write's answer (the saved file's path, or null when the user cancelled).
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
  const head: BackupJobMessage = { kind: "write", target, ...options, now: options.now.getTime() };
  const gathered = await run([head], start, pageHost, step);
  return gathered.written;
}

/** The library of a backup text, or the reader's BackupFormatError. */
export async function readBackup(text: string, now: Date, start: StartBackupWorker): Promise<BackupLibrary> {
  function* messages(): Generator<BackupJobMessage> {
    yield { kind: "read", now: now.getTime() };
    for (const part of textParts(text)) yield { kind: "text", text: part };
    yield { kind: "end" };
  }
  const gathered = await run(messages(), start);
  if (gathered.library === null) throw new Error("the backup worker answered a reading without a library");
  return { ...gathered.library, articles: gathered.articles };
}
