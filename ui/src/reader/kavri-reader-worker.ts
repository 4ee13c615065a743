// The reader worker: a module worker that runs Readability over one prepared page and answers with
// one reply. Its file name is the name of the built asset that the host embeds.

import { answerReaderJob } from "./readerWorkerMessages";

self.addEventListener("message", (event: MessageEvent<unknown>) => {
  self.postMessage(answerReaderJob(event.data));
});
