// For tests: the reader worker's exchange in the test's own thread (jsdom has no workers). The
// message is cloned both ways as a worker would receive it, and answered in a later task.

import type { ReaderWorker } from "./readerExtractor";
import { answerReaderJob } from "./readerWorkerMessages";

export function readerWorkerHere(): ReaderWorker {
  const worker: ReaderWorker = {
    onmessage: null,
    onerror: null,
    onmessageerror: null,
    postMessage(message) {
      const job = structuredClone(message);
      setTimeout(() => worker.onmessage?.({ data: structuredClone(answerReaderJob(job)) } as MessageEvent));
    },
    terminate: () => undefined,
  };
  return worker;
}

/**
 * Makes `new Worker(...)` start the reader worker's stand-in for the reader worker's own file, until
 * the returned function is called; any other worker cannot start, as in jsdom.
 */
export function installReaderWorker(): () => void {
  function StandInWorker(url: string | URL): ReaderWorker {
    if (!String(url).includes("kavri-reader-worker")) throw new ReferenceError("Worker is not defined");
    return readerWorkerHere();
  }
  vi.stubGlobal("Worker", StandInWorker);
  return () => vi.unstubAllGlobals();
}
