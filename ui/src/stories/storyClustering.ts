// The page's side of the clustering worker: one new worker per job, ended after its answer, a
// 5-second limit, replies of other or finished jobs ignored, and the last good plan kept on any
// failure. The worker of the first job over the library is started ahead of it, while the page
// waits for the library: a new worker first loads its script, which waits for the page's thread,
// and once the library is there that thread draws the window while the job would wait. A worker
// started ahead that no job has taken within 30 s is let go. The stored plan lives as long as the
// window and changes only when a job completes or at the first failure while empty.

import type { Locale } from "../library/records";
import { translate } from "../texts/translate";
import { everyArticleAlone } from "./storyPlan";
import type { ClusteringArticle, StoryPlan } from "./storyPlan";
import type { ClusteringJob, ClusteringReply } from "./clusteringMessages";
import { NO_STORED_PLAN } from "./storyEntries";
import type { StoredPlan } from "./storyEntries";
import { StateCell } from "../library/stateCell";

export const JOB_TIMEOUT_MS = 5000;
/** How long a worker started ahead waits for its job before it is let go. */
export const IDLE_WORKER_MS = 30_000;

/** The parts of a worker the client uses; tests hand in their own. */
export interface ClusteringWorker {
  postMessage(job: ClusteringJob): void;
  terminate(): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
}

export interface StoryClusteringDeps {
  readonly createWorker: () => ClusteringWorker;
  readonly showNotice: (text: string) => void;
  readonly locale: () => Locale;
  readonly setTimer?: (run: () => void, ms: number) => unknown;
  readonly clearTimer?: (timer: unknown) => void;
}

interface RunningJob {
  readonly jobId: number;
  readonly signature: string;
  readonly jobList: readonly ClusteringArticle[];
  readonly worker: ClusteringWorker | null;
  timer: unknown;
  finished: boolean;
}

const KEPT_PLAN_NOTICE = "Сюжеты показаны по последнему успешному расчёту. Новая группировка повторится после обновления ленты.";
const UNGROUPED_NOTICE = "Сюжеты временно показаны без группировки. Расчёт повторится после обновления ленты.";

function isPlan(value: unknown): value is StoryPlan {
  return Array.isArray(value);
}

export class StoryClustering extends StateCell<StoredPlan> {
  private counter = 0;
  private running: RunningJob | null = null;
  /** The worker started ahead of a job, and its time-out. */
  private idle: ClusteringWorker | null = null;
  private idleTimer: unknown = null;

  constructor(private readonly deps: StoryClusteringDeps) {
    super(NO_STORED_PLAN);
  }

  /** The last good plan; NO_STORED_PLAN before the first. */
  storedPlan = (): StoredPlan => this.get();

  private store(plan: StoredPlan): void {
    this.replace(plan);
  }

  /**
   * Starts the worker of the next job over articles ahead of it, unless one waits already; a job
   * without articles (the window's before the library is loaded) starts its own.
   */
  prepare(): void {
    if (this.idle !== null) return;
    try {
      this.keepIdle(this.deps.createWorker());
    } catch (error) {
      // The job tries again, and fails as a job when it cannot start one either.
      console.error("Не удалось запустить расчёт сюжетов", error);
    }
  }

  /**
   * Starts a job for this list, ending the one still running; a job still running for this very
   * list and signature goes on (the window's first job is started as soon as the library has
   * loaded, and the window asks for it again once it has drawn).
   */
  run(jobList: readonly ClusteringArticle[], signature: string): void {
    if (this.running?.jobList === jobList && this.running.signature === signature) return;
    this.stop();
    this.counter += 1;
    const job: RunningJob = { jobId: this.counter, signature, jobList, worker: null, timer: null, finished: false };
    let worker: ClusteringWorker;
    try {
      worker = (jobList.length > 0 ? this.takeIdle() : null) ?? this.deps.createWorker();
    } catch (error) {
      console.error("Не удалось запустить расчёт сюжетов", error);
      this.running = job;
      this.fail(job);
      return;
    }
    const running: RunningJob = { ...job, worker };
    this.running = running;
    worker.onmessage = (event) => this.answer(running, event.data as unknown);
    worker.onerror = () => this.fail(running);
    worker.onmessageerror = () => this.fail(running);
    running.timer = (this.deps.setTimer ?? setTimeout)(() => this.fail(running), JOB_TIMEOUT_MS);
    try {
      worker.postMessage({ jobId: running.jobId, signature, articles: jobList, enabled: true });
    } catch (error) {
      console.error("Не удалось передать публикации расчёту сюжетов", error);
      this.fail(running);
    }
  }

  /**
   * Ends the running job without a notice: a newer job, grouping turned off or the window gone.
   * Given the list a caller asked for, only that list's job ends: the window's first job is started
   * before the window asks for it, and the window letting go of its earlier (empty) list must not
   * end it.
   */
  stop(jobList?: readonly ClusteringArticle[]): void {
    const job = this.running;
    if (!job || (jobList !== undefined && job.jobList !== jobList)) return;
    this.running = null;
    this.finish(job);
  }

  private finish(job: RunningJob): void {
    job.finished = true;
    if (job.timer !== null) (this.deps.clearTimer ?? clearTimeout)(job.timer as ReturnType<typeof setTimeout>);
    job.timer = null;
    job.worker?.terminate();
  }

  /**
   * Keeps WORKER for the next job, for IDLE_WORKER_MS at most; one that fails meanwhile (its
   * script did not load) is let go at once.
   */
  private keepIdle(worker: ClusteringWorker): void {
    const drop = () => {
      if (this.idle === worker) this.takeIdle()?.terminate();
    };
    worker.onmessage = null;
    worker.onerror = drop;
    worker.onmessageerror = drop;
    this.idle = worker;
    this.idleTimer = (this.deps.setTimer ?? setTimeout)(drop, IDLE_WORKER_MS);
  }

  /** The idle worker, no longer idle; null when there is none. */
  private takeIdle(): ClusteringWorker | null {
    const worker = this.idle;
    if (worker === null) return null;
    this.idle = null;
    (this.deps.clearTimer ?? clearTimeout)(this.idleTimer as ReturnType<typeof setTimeout>);
    this.idleTimer = null;
    return worker;
  }

  private answer(job: RunningJob, data: unknown): void {
    if (job.finished) return;
    const reply = data as Partial<ClusteringReply> | null;
    if (typeof reply !== "object" || reply === null) return this.fail(job);
    if (reply.jobId !== job.jobId || reply.signature !== job.signature) return;
    if (reply.type === "complete" && isPlan(reply.plan)) {
      this.finish(job);
      if (this.running === job) this.running = null;
      this.store({ signature: reply.signature, plan: reply.plan });
      return;
    }
    this.fail(job);
  }

  private fail(job: RunningJob): void {
    if (job.finished) return;
    this.finish(job);
    if (this.running === job) this.running = null;
    const hadPlan = this.get().plan.length > 0;
    if (!hadPlan) this.store({ signature: job.signature, plan: everyArticleAlone(job.jobList) });
    this.deps.showNotice(translate(this.deps.locale(), hadPlan ? KEPT_PLAN_NOTICE : UNGROUPED_NOTICE));
  }
}
