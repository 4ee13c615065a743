import { StoryClustering } from "./storyClustering";
import type { ClusteringWorker } from "./storyClustering";
import type { ClusteringJob } from "./clusteringMessages";
import type { ClusteringArticle, StoryPlan } from "./storyPlan";
import type { Locale } from "../library/records";

const KEPT = "Сюжеты показаны по последнему успешному расчёту. Новая группировка повторится после обновления ленты.";
const UNGROUPED = "Сюжеты временно показаны без группировки. Расчёт повторится после обновления ленты.";

class FakeWorker implements ClusteringWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  onmessageerror: ((event: MessageEvent) => void) | null = null;
  readonly posted: ClusteringJob[] = [];
  terminated = false;

  postMessage(job: ClusteringJob): void {
    this.posted.push(job);
  }

  terminate(): void {
    this.terminated = true;
  }

  reply(data: unknown): void {
    this.onmessage?.({ data } as MessageEvent);
  }

  get job(): ClusteringJob {
    return this.posted[0]!;
  }
}

function setup(locale: Locale = "ru") {
  const workers: FakeWorker[] = [];
  const notices: string[] = [];
  // The jobs' time-outs, and apart from them those of the workers started ahead.
  const timers = new Map<number, () => void>();
  const idleTimers = new Map<number, () => void>();
  let nextTimer = 0;
  const language = { locale };
  const stories = new StoryClustering({
    createWorker: () => {
      const worker = new FakeWorker();
      workers.push(worker);
      return worker;
    },
    showNotice: (text) => notices.push(text),
    locale: () => language.locale,
    setTimer: (run, ms) => {
      expect([5000, 30_000]).toContain(ms);
      (ms === 5000 ? timers : idleTimers).set(++nextTimer, run);
      return nextTimer;
    },
    clearTimer: (timer) => {
      timers.delete(timer as number);
      idleTimers.delete(timer as number);
    },
  });
  const expire = () => [...timers.values()].forEach((run) => run());
  const expireIdle = () => [...idleTimers.values()].forEach((run) => run());
  return { stories, workers, notices, timers, idleTimers, expire, expireIdle, language };
}

const jobList: ClusteringArticle[] = [
  { id: "a", feedId: "f", title: "A", excerpt: "", publishedAt: "" },
  { id: "b", feedId: "g", title: "B", excerpt: "", publishedAt: "" },
];
const plan: StoryPlan = [
  { kind: "cluster", id: "story:x", leadId: "a", articleIds: ["a", "b"], confidence: 70, newestPublishedAt: "" },
];

test("a job posts the list with the next job id; its complete reply is stored and ends the worker", () => {
  const { stories, workers, timers } = setup();
  stories.run(jobList, "1:2:s");
  const worker = workers[0]!;
  expect(worker.job).toEqual({ jobId: 1, signature: "1:2:s", articles: jobList, enabled: true });
  worker.reply({ type: "complete", jobId: 1, signature: "1:2:s", plan });
  expect(stories.storedPlan()).toEqual({ signature: "1:2:s", plan });
  expect(worker.terminated).toBe(true);
  expect(timers.size).toBe(0);
  stories.run(jobList, "1:2:s");
  expect(workers[1]!.job.jobId).toBe(2);
});

test("the worker started ahead is new to the job over articles that takes it, and ends after its answer", () => {
  const { stories, workers, idleTimers } = setup();
  stories.prepare();
  stories.prepare();
  expect(workers).toHaveLength(1);
  // A job without articles (the window's before the library is loaded) starts its own.
  stories.run([], "1:0:e");
  expect(workers).toHaveLength(2);
  expect(workers[1]!.job.jobId).toBe(1);
  stories.run(jobList, "1:2:s");
  expect(workers).toHaveLength(2);
  expect(workers[0]!.posted).toEqual([{ jobId: 2, signature: "1:2:s", articles: jobList, enabled: true }]);
  expect(idleTimers.size).toBe(0);
  workers[0]!.reply({ type: "complete", jobId: 2, signature: "1:2:s", plan });
  expect(workers[0]!.terminated).toBe(true);
  stories.run(jobList, "1:2:t");
  expect(workers).toHaveLength(3);
});

test("a worker started ahead is let go when no job takes it within 30 s or when it fails first", () => {
  const { stories, workers, idleTimers, expireIdle } = setup();
  stories.prepare();
  expect(idleTimers.size).toBe(1);
  expireIdle();
  expect(workers[0]!.terminated).toBe(true);
  expect(idleTimers.size).toBe(0);
  stories.prepare();
  workers[1]!.onerror?.({} as ErrorEvent);
  expect(workers[1]!.terminated).toBe(true);
  expect(idleTimers.size).toBe(0);
  stories.run(jobList, "1:2:s");
  expect(workers).toHaveLength(3);
  expect(workers[2]!.job.jobId).toBe(1);
});

test.each([
  ["another job id", { type: "complete", jobId: 7, signature: "1:2:s", plan: [] }],
  ["another signature", { type: "complete", jobId: 1, signature: "1:2:t", plan: [] }],
])("a reply with %s is ignored", (_, reply) => {
  const { stories, workers, notices } = setup();
  stories.run(jobList, "1:2:s");
  workers[0]!.reply(reply);
  expect(stories.storedPlan().signature).toBe("");
  expect(workers[0]!.terminated).toBe(false);
  expect(notices).toEqual([]);
});

test("the time-out on the first run shows every article alone with the second notice", () => {
  const { stories, workers, notices, expire } = setup();
  stories.run(jobList, "1:2:s");
  expire();
  expect(workers[0]!.terminated).toBe(true);
  expect(stories.storedPlan()).toEqual({
    signature: "1:2:s",
    plan: [
      { kind: "article", id: "a", articleIds: ["a"] },
      { kind: "article", id: "b", articleIds: ["b"] },
    ],
  });
  expect(notices).toEqual([UNGROUPED]);
  // A late answer of the failed job changes nothing.
  workers[0]!.reply({ type: "complete", jobId: 1, signature: "1:2:s", plan });
  expect(stories.storedPlan().plan).toHaveLength(2);
});

test.each([
  ["the time-out", (_worker: FakeWorker, expire: () => void) => expire()],
  ["an error reply", (worker: FakeWorker) => worker.reply({ type: "error", jobId: 2, signature: "1:3:t" })],
  ["a worker error", (worker: FakeWorker) => worker.onerror?.({} as ErrorEvent)],
  ["an unreadable message", (worker: FakeWorker) => worker.onmessageerror?.({} as MessageEvent)],
  ["a reply without plan", (worker: FakeWorker) => worker.reply({ type: "complete", jobId: 2, signature: "1:3:t" })],
])("after a good plan, %s keeps it and shows the first notice once", (_, failJob) => {
  const { stories, workers, notices, expire } = setup();
  stories.run(jobList, "1:2:s");
  workers[0]!.reply({ type: "complete", jobId: 1, signature: "1:2:s", plan });
  stories.run([...jobList, { ...jobList[0]!, id: "c" }], "1:3:t");
  failJob(workers[1]!, expire);
  failJob(workers[1]!, expire);
  expect(stories.storedPlan()).toEqual({ signature: "1:2:s", plan });
  expect(workers[1]!.terminated).toBe(true);
  expect(notices).toEqual([KEPT]);
});

test("the notice comes in the language of the moment it fails", () => {
  const { stories, notices, expire, language } = setup();
  stories.run(jobList, "1:2:s");
  language.locale = "en";
  expire();
  expect(notices).toEqual([
    "Stories are temporarily shown without grouping. The calculation will retry after the next feed refresh.",
  ]);
});

test("asking again for the job still running keeps its worker; another list or signature replaces it", () => {
  const { stories, workers } = setup();
  stories.run(jobList, "1:2:s");
  stories.run(jobList, "1:2:s");
  expect(workers).toHaveLength(1);
  expect(workers[0]!.terminated).toBe(false);
  stories.run([...jobList], "1:2:s");
  expect(workers).toHaveLength(2);
  expect(workers[0]!.terminated).toBe(true);
  workers[1]!.reply({ type: "complete", jobId: 2, signature: "1:2:s", plan });
  expect(stories.storedPlan()).toEqual({ signature: "1:2:s", plan });
});

test("a newer job or a stop ends the running worker without a notice", () => {
  const { stories, workers, notices, timers } = setup();
  stories.run(jobList, "1:2:s");
  stories.run(jobList, "1:2:t");
  expect(workers[0]!.terminated).toBe(true);
  workers[0]!.reply({ type: "complete", jobId: 1, signature: "1:2:s", plan });
  expect(stories.storedPlan().signature).toBe("");
  stories.stop();
  expect(workers[1]!.terminated).toBe(true);
  expect(timers.size).toBe(0);
  expect(notices).toEqual([]);
});

test("a worker that cannot start fails the job like any other failure", () => {
  const notices: string[] = [];
  const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
  const stories = new StoryClustering({
    createWorker: () => {
      throw new Error("no workers here");
    },
    showNotice: (text) => notices.push(text),
    locale: () => "ru",
  });
  // Started ahead, it fails quietly; the job tries again and fails as a job.
  stories.prepare();
  expect(notices).toEqual([]);
  stories.run(jobList, "1:2:s");
  expect(stories.storedPlan().plan).toHaveLength(2);
  expect(notices).toEqual([UNGROUPED]);
  expect(logged).toHaveBeenCalledTimes(2);
  logged.mockRestore();
});
