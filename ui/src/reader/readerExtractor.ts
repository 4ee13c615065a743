// The reader pipeline as the program runs it: the steps that need the browser's DOM (parsing the
// page, repairing its images, sanitising the article) on the page's thread, each one pass in the
// browser's own code, and Readability, whose work grows with the page's shape and not only its size,
// in a worker of its own. A worker that has not answered within the bound is ended, and the
// extraction fails with the reader's own error text: no page holds the main page's thread, however
// it is built.

import { finishExtraction, preparePage } from "./readerPipeline";
import type { ReaderExtraction } from "./readerPipeline";
import { articleOfReply } from "./readerWorkerMessages";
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

/** Readability's article for the prepared markup, from a worker started for it and ended after it. */
function findInWorker(deps: ReaderExtractorDeps, markup: string, url: string): Promise<FoundArticle | null> {
  return new Promise((resolve, reject) => {
    const bound = deps.boundMs ?? READER_EXTRACTION_BOUND_MS;
    let worker: ReaderWorker | null = null;
    let timer: unknown = null;
    const end = (settle: () => void) => {
      if (timer !== null) (deps.clearTimer ?? ((t) => clearTimeout(t as ReturnType<typeof setTimeout>)))(timer);
      timer = null;
      if (worker) {
        worker.onmessage = worker.onerror = worker.onmessageerror = null;
        worker.terminate();
      }
      worker = null;
      settle();
    };
    const fail = (message: string) => end(() => reject(new ReaderExtractionFailure(message)));
    try {
      worker = deps.startWorker();
    } catch (error) {
      reject(new ReaderExtractionFailure(`the reader worker did not start: ${String(error)}`));
      return;
    }
    worker.onmessage = (event) => {
      try {
        const article = articleOfReply(event.data);
        end(() => resolve(article));
      } catch (error) {
        end(() => reject(error));
      }
    };
    worker.onerror = (event) => fail(`the reader worker failed: ${event.message ?? ""}`);
    worker.onmessageerror = () => fail("the reader worker's answer could not be read");
    timer = (deps.setTimer ?? setTimeout)(() => fail(`Readability did not finish within ${bound} ms`), bound);
    try {
      worker.postMessage({ markup, url });
    } catch (error) {
      fail(`the page could not be handed to the reader worker: ${String(error)}`);
    }
  });
}

export function readerExtractor(deps: ReaderExtractorDeps): ExtractArticle {
  return async (html, finalUrl, feedText, now) => {
    const page = preparePage(html, finalUrl);
    const article = await findInWorker(deps, page.markup, finalUrl);
    return finishExtraction(article, page, finalUrl, feedText, now);
  };
}
