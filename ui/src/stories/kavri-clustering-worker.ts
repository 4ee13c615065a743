// The story-clustering worker: a module worker that answers each job posted to it with one reply.
// Its file name is the name of the built asset that the host embeds.

import { answerClusteringJob } from "./clusteringMessages";
import { SystemClock } from "../clock/clock";

// The worker is a page of its own: its clock is made here, as the page's is in appRuntime.
const clock = new SystemClock();

self.addEventListener("message", (event: MessageEvent<unknown>) => {
  self.postMessage(answerClusteringJob(event.data, clock));
});
