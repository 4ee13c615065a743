// Starts a reader worker from its own built asset, as a module worker. The URL must stay written
// out here in this form: the bundler finds the worker by it and builds it as its own file.

import type { ReaderWorker } from "./readerExtractor";

export function startReaderWorker(): ReaderWorker {
  return new Worker(new URL("./kavri-reader-worker.ts", import.meta.url), { type: "module" });
}
