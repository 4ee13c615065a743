// Runs story clustering for the window while grouping is on: a job at start and whenever the job
// list, its signature or the language changes; answers the plan the list uses (null while
// grouping is off).
//
// The job list is asked of the page's one ClusteringJobMemo with the library as it is drawn: a
// deferred copy of the library would draw the whole window a second time after every change of it
// (a refresh's merges above all), for a list that the memo answers from its last one while the
// first articles stay the same.

import { useEffect, useMemo, useSyncExternalStore } from "react";
import type { Snapshot } from "../library/records";
import type { ClusteringJobMemo } from "./clusteringJob";
import { planShown } from "./storyEntries";
import type { StoryClustering } from "./storyClustering";
import type { StoryPlan } from "./storyPlan";

export function useStoryPlan(stories: StoryClustering, jobs: ClusteringJobMemo, library: Snapshot): StoryPlan | null {
  const grouping = library.ui.groupSimilar;
  const locale = library.ui.locale;
  const articles = library.articles;
  const { jobList, signature } = useMemo(() => jobs.ask(articles), [jobs, articles]);
  const stored = useSyncExternalStore(stories.subscribe, stories.storedPlan);

  useEffect(() => {
    if (!grouping) return;
    stories.run(jobList, signature);
    return () => stories.stop(jobList);
  }, [stories, jobList, signature, grouping, locale]);

  return useMemo(() => (grouping ? planShown(stored, signature, articles) : null), [grouping, stored, signature, articles]);
}
