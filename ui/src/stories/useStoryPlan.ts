// Runs story clustering for the window while grouping is on: a job at start and whenever the job
// list, its signature or the language changes; answers the plan the list uses (null while
// grouping is off).

import { useDeferredValue, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { Snapshot } from "../library/records";
import { ClusteringJobMemo } from "./clusteringJob";
import { planShown } from "./storyEntries";
import type { StoryClustering } from "./storyClustering";
import type { StoryPlan } from "./storyPlan";

export function useStoryPlan(stories: StoryClustering, library: Snapshot): StoryPlan | null {
  const deferred = useDeferredValue(library);
  const grouping = library.ui.groupSimilar;
  const locale = library.ui.locale;
  const [memo] = useState(() => new ClusteringJobMemo());
  const { jobList, signature } = useMemo(() => memo.ask(deferred.articles), [memo, deferred.articles]);
  const stored = useSyncExternalStore(stories.subscribe, stories.storedPlan);

  useEffect(() => {
    if (!grouping) return;
    stories.run(jobList, signature);
    return () => stories.stop();
  }, [stories, jobList, signature, grouping, locale]);

  return useMemo(
    () => (grouping ? planShown(stored, signature, deferred.articles) : null),
    [grouping, stored, signature, deferred.articles],
  );
}
