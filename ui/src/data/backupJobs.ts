// Building and reading backup texts away from the page's thread. A backup of a large library is
// a JSON text of up to 128 MiB: writing it, counting its bytes and reading it back through the
// validating reader takes seconds, during which the page would answer no click. Each job runs in a
// module worker of its own (kavri-backup-worker), which ends with the job; where no worker can be
// made (the test environment) the same steps run in the page.
//
// Handing a whole library or text to a worker in one message would copy it in one task of the
// page's thread, which for such a library takes seconds itself; so the articles and the text go
// both ways in parts, one part per message, with a turn of the page's event loop between two of
// the page's own.

import type { Article, Locale } from "../library/records";
import { BackupFormatError, buildBackupDocument, parseBackupDocument } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import { BackupNotRestorable, ensureRestorable } from "./restorableBackup";

/** Articles per message, and UTF-16 units of text per message: each part a few milliseconds to copy. */
const ARTICLES_PER_PART = 1000;
const UNITS_PER_PART = 2 * 1024 * 1024;

export type BackupFailureKind = "not-restorable" | "format" | "other";

/** What the page posts: a job's head, its parts, and its end. */
export type BackupJobMessage =
  | { readonly kind: "build"; readonly library: BackupLibrary; readonly now: number; readonly locale: Locale }
  | { readonly kind: "read"; readonly now: number }
  | { readonly kind: "articles"; readonly articles: readonly Article[] }
  | { readonly kind: "text"; readonly text: string }
  | { readonly kind: "end" };

/** What the worker answers: the result's head and parts, then the end with the outcome. */
export type BackupReplyMessage =
  | { readonly kind: "library"; readonly library: BackupLibrary }
  | { readonly kind: "articles"; readonly articles: readonly Article[] }
  | { readonly kind: "text"; readonly text: string }
  | { readonly kind: "done" }
  | { readonly kind: "failed"; readonly message: string; readonly failure: BackupFailureKind; readonly field: string };

export interface BackupWorker {
  postMessage(message: BackupJobMessage): void;
  addEventListener(type: "message", listener: (event: MessageEvent<BackupReplyMessage>) => void): void;
  addEventListener(type: "error", listener: (event: ErrorEvent) => void): void;
  terminate(): void;
}

export type StartBackupWorker = () => BackupWorker | null;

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

/**
 * The worker's side: gathers one job from its messages and, at its end, answers through POST with
 * the result in parts and "done", or "failed".
 */
export function backupWorkerSide(post: (message: BackupReplyMessage) => void): (message: BackupJobMessage) => void {
  let head: Extract<BackupJobMessage, { kind: "build" | "read" }> | null = null;
  let articles: Article[] = [];
  let text: string[] = [];
  return (message) => {
    switch (message.kind) {
      case "build":
      case "read":
        head = message;
        articles = [];
        text = [];
        return;
      case "articles":
        for (const article of message.articles) articles.push(article);
        return;
      case "text":
        text.push(message.text);
        return;
      case "end":
        break;
    }
    try {
      if (head === null) throw new Error("the backup worker got the end of a job it was not given");
      if (head.kind === "build") {
        const built = buildBackupDocument({ ...head.library, articles }, new Date(head.now));
        articles = [];
        ensureRestorable(built, head.locale);
        for (const part of textParts(built)) post({ kind: "text", text: part });
      } else {
        const library = parseBackupDocument(text.join(""), new Date(head.now));
        text = [];
        post({ kind: "library", library: { ...library, articles: [] } });
        for (const part of articleParts(library.articles)) post({ kind: "articles", articles: part });
      }
      post({ kind: "done" });
    } catch (error) {
      post(failureMessage(error));
    }
  };
}

/** The same steps in the page, for where no worker can be made: each message a task of its own. */
function pageWorker(): BackupWorker {
  let listener: ((event: MessageEvent<BackupReplyMessage>) => void) | null = null;
  const side = backupWorkerSide((message) => {
    setTimeout(() => listener?.({ data: message } as MessageEvent<BackupReplyMessage>), 0);
  });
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
}

/** Posts the job's messages one turn apart and gathers the answer's parts until its end. */
async function run(messages: Iterable<BackupJobMessage>, start: StartBackupWorker): Promise<Gathered> {
  const worker = start() ?? pageWorker();
  const gathered: Gathered = { text: "", library: null, articles: [] };
  const answered = new Promise<Gathered>((resolve, reject) => {
    worker.addEventListener("message", (event) => {
      const reply = event.data;
      if (reply.kind === "text") gathered.text += reply.text;
      else if (reply.kind === "library") gathered.library = reply.library;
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

/** The backup text of LIBRARY, checked to be one this application restores (else BackupNotRestorable). */
export async function buildCheckedBackup(
  library: BackupLibrary,
  now: Date,
  locale: Locale,
  start: StartBackupWorker,
): Promise<string> {
  function* messages(): Generator<BackupJobMessage> {
    yield { kind: "build", library: { ...library, articles: [] }, now: now.getTime(), locale };
    for (const part of articleParts(library.articles)) yield { kind: "articles", articles: part };
    yield { kind: "end" };
  }
  const gathered = await run(messages(), start);
  return gathered.text;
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
