// Building and reading backup texts away from the page's thread. A backup of a large library is
// a JSON text of up to 128 MiB: writing it, counting its bytes and reading it back through the
// validating reader takes seconds, during which the page would answer no click. Each job runs in a
// module worker of its own (kavri-backup-worker), which ends with the job; where no worker can be
// made (the test environment) the same work runs here, after the current task.

import type { Locale } from "../library/records";
import { BackupFormatError, buildBackupDocument, parseBackupDocument } from "./backupFormat";
import type { BackupLibrary } from "./backupFormat";
import { BackupNotRestorable, ensureRestorable } from "./restorableBackup";

export type BackupJob =
  | { readonly kind: "build"; readonly library: BackupLibrary; readonly now: number; readonly locale: Locale }
  | { readonly kind: "read"; readonly text: string; readonly now: number };

export type BackupFailureKind = "not-restorable" | "format" | "other";

export type BackupReply =
  | { readonly ok: true; readonly text: string }
  | { readonly ok: true; readonly library: BackupLibrary }
  | { readonly ok: false; readonly message: string; readonly failure: BackupFailureKind; readonly field: string };

export interface BackupWorker {
  postMessage(job: BackupJob): void;
  addEventListener(type: "message", listener: (event: MessageEvent<BackupReply>) => void): void;
  addEventListener(type: "error", listener: (event: ErrorEvent) => void): void;
  terminate(): void;
}

export type StartBackupWorker = () => BackupWorker | null;

/** The job's work, wherever it runs; a failure becomes a reply that keeps its kind. */
export function answerBackupJob(job: BackupJob): BackupReply {
  try {
    if (job.kind === "build") {
      const text = buildBackupDocument(job.library, new Date(job.now));
      ensureRestorable(text, job.locale);
      return { ok: true, text };
    }
    return { ok: true, library: parseBackupDocument(job.text, new Date(job.now)) };
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    if (error instanceof BackupNotRestorable) return { ok: false, message, failure: "not-restorable", field: "" };
    if (error instanceof BackupFormatError) return { ok: false, message, failure: "format", field: error.field };
    return { ok: false, message, failure: "other", field: "" };
  }
}

function failureOf(reply: Extract<BackupReply, { ok: false }>): Error {
  if (reply.failure === "not-restorable") return new BackupNotRestorable(reply.message);
  if (reply.failure === "format") return new BackupFormatError(reply.message, reply.field);
  return new Error(reply.message);
}

function inWorker(job: BackupJob, worker: BackupWorker): Promise<BackupReply> {
  return new Promise<BackupReply>((resolve, reject) => {
    worker.addEventListener("message", (event) => {
      worker.terminate();
      resolve(event.data);
    });
    worker.addEventListener("error", (event) => {
      worker.terminate();
      reject(new Error(event.message || "the backup worker failed"));
    });
    worker.postMessage(job);
  });
}

async function here(job: BackupJob): Promise<BackupReply> {
  await new Promise((resolve) => setTimeout(resolve, 0));
  return answerBackupJob(job);
}

async function run(job: BackupJob, start: StartBackupWorker): Promise<BackupReply> {
  const worker = start();
  const reply = worker === null ? await here(job) : await inWorker(job, worker);
  if (!reply.ok) throw failureOf(reply);
  return reply;
}

/** The backup text of LIBRARY, checked to be one this application restores (else BackupNotRestorable). */
export async function buildCheckedBackup(
  library: BackupLibrary,
  now: Date,
  locale: Locale,
  start: StartBackupWorker,
): Promise<string> {
  const reply = await run({ kind: "build", library, now: now.getTime(), locale }, start);
  if (!("text" in reply)) throw new Error("the backup worker answered a build with a library");
  return reply.text;
}

/** The library of a backup text, or the reader's BackupFormatError. */
export async function readBackup(text: string, now: Date, start: StartBackupWorker): Promise<BackupLibrary> {
  const reply = await run({ kind: "read", text, now: now.getTime() }, start);
  if (!("library" in reply)) throw new Error("the backup worker answered a reading with a text");
  return reply.library;
}
