import { act } from "react";
import { useStoryPlan } from "./useStoryPlan";
import { StoryClustering } from "./storyClustering";
import { ClusteringJobMemo } from "./clusteringJob";
import type { ClusteringWorker } from "./storyClustering";
import type { ClusteringJob } from "./clusteringMessages";
import type { StoryPlan } from "./storyPlan";
import { makeArticle, makeSnapshot } from "../library/testRecords";
import type { Snapshot } from "../library/records";
import { mountEachTest } from "../testing/mountTestKit";

const mounted = mountEachTest();

function setup() {
  const posted: ClusteringJob[] = [];
  const ended: number[] = [];
  const workers: ClusteringWorker[] = [];
  const stories = new StoryClustering({
    createWorker: (): ClusteringWorker => {
      const worker: ClusteringWorker = {
        onmessage: null,
        onerror: null,
        onmessageerror: null,
        postMessage: (job) => posted.push(job),
        terminate: () => ended.push(posted.length),
      };
      workers.push(worker);
      return worker;
    },
    showNotice: () => undefined,
    locale: () => "ru",
  });
  const jobs = new ClusteringJobMemo();
  let shown: StoryPlan | null = null;
  function Probe({ library, booted, pending }: { library: Snapshot; booted: boolean; pending: boolean }) {
    shown = useStoryPlan(stories, jobs, library, booted, pending);
    return null;
  }
  const draw = (library: Snapshot, booted = true, pending = false) =>
    act(async () => mounted.root.render(<Probe library={library} booted={booted} pending={pending} />));
  /** The last worker answers the last job with PLAN. */
  const complete = (plan: StoryPlan) =>
    act(async () => {
      const job = posted.at(-1)!;
      const data = { type: "complete", jobId: job.jobId, signature: job.signature, plan };
      workers.at(-1)!.onmessage?.({ data } as MessageEvent);
    });
  return { stories, memo: jobs, jobs: posted, ended, draw, complete, shown: () => shown };
}

const library = makeSnapshot({ articles: [makeArticle("a", "f"), makeArticle("b", "g")] });
const withUi = (change: Partial<Snapshot["ui"]>, from = library): Snapshot => ({ ...from, ui: { ...from.ui, ...change } });

test("a job at start, none for a read mark, one for a new title and one for a new language", async () => {
  const { jobs, draw, shown } = setup();
  await draw(library);
  expect(jobs).toHaveLength(1);
  expect(shown()?.map((entry) => entry.id)).toEqual(["a", "b"]);
  await draw({ ...library, articles: [{ ...library.articles[0]!, read: true }, library.articles[1]!] });
  expect(jobs).toHaveLength(1);
  const retitled = { ...library, articles: [{ ...library.articles[0]!, title: "Новое" }, library.articles[1]!] };
  await draw(retitled);
  expect(jobs).toHaveLength(2);
  expect(jobs[1]!.articles[0]!.title).toBe("Новое");
  await draw(withUi({ locale: "en" }, retitled));
  expect(jobs).toHaveLength(3);
  expect(jobs[2]!.signature).toBe(jobs[1]!.signature);
});

test("the job started for the loaded library before the window draws it goes on when the window asks for it", async () => {
  const { stories, memo, jobs, ended, draw } = setup();
  // The window drawn before the load has ended asks for no plan of its empty library, so that no
  // job of that list can end the loaded library's.
  await draw({ ...library, articles: [] }, false);
  expect(jobs).toHaveLength(0);
  const { jobList, signature } = memo.ask(library.articles);
  stories.run(jobList, signature);
  expect(jobs).toHaveLength(1);
  await draw(library);
  expect(jobs).toHaveLength(1);
  expect(ended).toEqual([]);
  // Grouping turned off still ends that job.
  await draw(withUi({ groupSimilar: false }));
  expect(ended).toEqual([1]);
});

test("a failed start-up load ends the wait: the empty library's plan is asked for then", async () => {
  const { jobs, draw } = setup();
  const empty = { ...library, articles: [] };
  await draw(empty, false);
  expect(jobs).toHaveLength(0);
  await draw(empty);
  expect(jobs).toHaveLength(1);
  expect(jobs[0]!.articles).toEqual([]);
});

test("turning grouping off ends the running job and shows no plan; on again starts one", async () => {
  const { jobs, ended, draw, shown } = setup();
  await draw(library);
  await draw(withUi({ groupSimilar: false }));
  expect(ended).toEqual([1]);
  expect(shown()).toBeNull();
  expect(jobs).toHaveLength(1);
  await draw(library);
  expect(jobs).toHaveLength(2);
});

test("while the list waits for the first plan no plan is made; the job runs and its plan is shown once it comes", async () => {
  const { jobs, draw, complete, shown } = setup();
  await draw(library, true, true);
  expect(jobs).toHaveLength(1);
  expect(shown()).toBeNull();
  const story: StoryPlan = [
    {
      kind: "cluster",
      id: "s",
      leadId: "a",
      articleIds: ["a", "b"],
      confidence: 80,
      newestPublishedAt: library.articles[0]!.publishedAt,
    },
  ];
  await complete(story);
  await draw(library, true, false);
  expect(shown()).toEqual(story);
  expect(jobs).toHaveLength(1);
});
