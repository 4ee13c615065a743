// The story-clustering worker: a module worker that answers each job posted to it with one reply.
// Its file name is the name of the built asset that the host embeds.

import { answerClusteringJob } from "./clusteringMessages";

self.addEventListener("message", (event: MessageEvent<unknown>) => {
  self.postMessage(answerClusteringJob(event.data));
});
