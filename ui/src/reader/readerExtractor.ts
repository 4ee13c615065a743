// The reader pipeline as the program runs it: the steps that need the browser's DOM (parsing the
// page, repairing its images, sanitising the article) on the page's thread, each one pass in the
// browser's own code, and Readability, whose work grows with the page's shape and not only its size,
// in a worker of its own. One worker serves the extractions one after another, so that its code
// stays compiled from one to the next; a worker that has not answered within the bound is ended
// (the next extraction starts another) and the extraction fails with the reader's own error text:
// no page holds the main page's thread, however it is built.

import { finishExtraction, preparePage } from "./readerPipeline";
import type { ReaderExtraction } from "./readerPipeline";
import { readReply } from "./readerWorkerMessages";
import type { ReaderJob } from "./readerWorkerMessages";
import type { FoundArticle } from "./readabilityPass";

/** The part of a module worker the extractor uses. */
export interface ReaderWorker {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown): void;
  terminate(): void;
}

/** How long Readability may work on one page before the extraction is given up. */
export const READER_EXTRACTION_BOUND_MS = 15_000;

/**
 * An extraction that did not end: the worker took longer than the bound, or could not run. Its
 * message is for the log; the reader shows its own text for a failed extraction.
 */
export class ReaderExtractionFailure extends Error {
  override readonly name = "ReaderExtractionFailure";
}

export interface ReaderExtractorDeps {
  readonly startWorker: () => ReaderWorker;
  readonly boundMs?: number;
  readonly setTimer?: (run: () => void, ms: number) => unknown;
  readonly clearTimer?: (timer: unknown) => void;
}

export type ExtractArticle = (html: string, finalUrl: string, feedText: string, now: Date) => Promise<ReaderExtraction>;

/** The reader worker and the jobs waiting for it, one at a time. */
class ReaderWorkerLane {
  private worker: ReaderWorker | null = null;
  private tail: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: ReaderExtractorDeps) {}

  find(job: ReaderJob): Promise<FoundArticle | null> {
    const result = this.tail.then(() => this.findNow(job));
    this.tail = result.catch(() => undefined);
    return result;
  }

  private findNow(job: ReaderJob): Promise<FoundArticle | null> {
    return new Promise((resolve, reject) => {
      let worker: ReaderWorker;
      try {
        worker = this.worker ??= this.deps.startWorker();
      } catch (error) {
        reject(new ReaderExtractionFailure(`the reader worker did not start: ${String(error)}`));
        return;
      }
      const bound = this.deps.boundMs ?? READER_EXTRACTION_BOUND_MS;
      let timer: unknown = null;
      const settle = (keepWorker: boolean, done: () => void) => {
        if (timer !== null) (this.deps.clearTimer ?? ((t) => clearTimeout(t as ReturnType<typeof setTimeout>)))(timer);
        timer = null;
        worker.onmessage = worker.onerror = worker.onmessageerror = null;
        if (!keepWorker) {
          worker.terminate();
          if (this.worker === worker) this.worker = null;
        }
        done();
      };
      const fail = (message: string) => settle(false, () => reject(new ReaderExtractionFailure(message)));
      worker.onmessage = (event) => {
        const reply = readReply(event.data);
        if (!reply) return fail("the reader worker answered something else");
        if ("error" in reply) return settle(true, () => reject(new Error(reply.error)));
        settle(true, () => resolve(reply.article));
      };
      worker.onerror = (event) => fail(`the reader worker failed: ${event.message ?? ""}`);
      worker.onmessageerror = () => fail("the reader worker's answer could not be read");
      timer = (this.deps.setTimer ?? setTimeout)(() => fail(`Readability did not finish within ${bound} ms`), bound);
      try {
        worker.postMessage(job);
      } catch (error) {
        fail(`the page could not be handed to the reader worker: ${String(error)}`);
      }
    });
  }
}

export function readerExtractor(deps: ReaderExtractorDeps): ExtractArticle {
  const lane = new ReaderWorkerLane(deps);
  return async (html, finalUrl, feedText, now) => {
    const page = preparePage(html, finalUrl);
    const article = await lane.find({ markup: page.markup, url: finalUrl });
    return finishExtraction(article, page, finalUrl, feedText, now);
  };
}
