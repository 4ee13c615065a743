// Starts the clustering worker from its own built asset, as a module worker. The URL must stay
// written out here in this form: the bundler finds the worker by it and builds it as its own file.

import type { ClusteringWorker } from "./storyClustering";

export function startClusteringWorker(): ClusteringWorker {
  return new Worker(new URL("./kavri-clustering-worker.ts", import.meta.url), { type: "module" });
}
