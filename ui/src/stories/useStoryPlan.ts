// Runs story clustering for the window while grouping is on: a job once the start-up load has
// ended and whenever the job list, its signature or the language changes; answers the plan the
// list uses (null while grouping is off, and while the list waits for the first plan).
//
// Before the load has ended the window holds the empty library, and asks for no plan of it: the
// page starts the loaded library's first job itself as the load ends (window/appRuntime.ts), and
// a job for the empty list, begun by a window effect that React ran only after the load, ended
// that one; the list's first rows, which wait for the plan, then waited for a second job.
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

export function useStoryPlan(
  stories: StoryClustering,
  jobs: ClusteringJobMemo,
  library: Snapshot,
  bootFinished: boolean,
  firstPlanPending = false,
): StoryPlan | null {
  const grouping = library.ui.groupSimilar;
  const locale = library.ui.locale;
  const articles = library.articles;
  const { jobList, signature } = useMemo(() => jobs.ask(articles), [jobs, articles]);
  const stored = useSyncExternalStore(stories.subscribe, stories.storedPlan);

  useEffect(() => {
    if (!grouping || !bootFinished) return;
    stories.run(jobList, signature);
    return () => stories.stop(jobList);
  }, [stories, jobList, signature, grouping, locale, bootFinished]);

  // While the list waits for the first plan it draws no rows: a plan of every article alone made
  // for them meanwhile took the window's first draw 15 to 20 ms over a library of 20,000 articles.
  return useMemo(
    () => (grouping && !firstPlanPending ? planShown(stored, signature, articles) : null),
    [grouping, firstPlanPending, stored, signature, articles],
  );
}
