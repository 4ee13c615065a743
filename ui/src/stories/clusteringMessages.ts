// The messages between the page and the clustering worker, and the worker's answer to one job.

import { clusterArticles } from "./clusterArticles";
import type { Clock } from "../clock/clock";
import type { ClusteringArticle, StoryPlan } from "./storyPlan";

export interface ClusteringJob {
  readonly jobId: number;
  readonly signature: string;
  readonly articles: readonly ClusteringArticle[];
  readonly enabled: boolean;
}

export type ClusteringReply =
  | { readonly type: "complete"; readonly jobId: number; readonly signature: string; readonly plan: StoryPlan }
  | { readonly type: "error"; readonly jobId: number; readonly signature: string };

export const INVALID_JOB = "Invalid story clustering job";
const TEXT_FIELDS = ["id", "feedId", "title", "excerpt", "publishedAt"] as const;

function field(message: unknown, name: string): unknown {
  return typeof message === "object" && message !== null ? (message as Record<string, unknown>)[name] : undefined;
}

/** An article of a job, checked whole so that a bad one fails the job instead of skewing the plan. */
function jobArticle(value: unknown, index: number): ClusteringArticle {
  for (const name of TEXT_FIELDS) {
    if (typeof field(value, name) !== "string") throw new TypeError(`Story clustering article ${index} has no text ${name}`);
  }
  return value as ClusteringArticle;
}

/** The one reply to one message; never throws, so the worker stays usable for the next job. */
export function answerClusteringJob(message: unknown, clock: Clock): ClusteringReply {
  const jobId = field(message, "jobId");
  const signature = field(message, "signature");
  const articles = field(message, "articles");
  try {
    if (!Number.isSafeInteger(jobId) || typeof signature !== "string" || signature === "" || !Array.isArray(articles)) {
      throw new TypeError(INVALID_JOB);
    }
    const checked = articles.map(jobArticle);
    const plan = clusterArticles(checked, field(message, "enabled") === true, { clock });
    return { type: "complete", jobId: jobId as number, signature, plan };
  } catch (error) {
    console.error("Story clustering worker failed", error);
    return {
      type: "error",
      jobId: Number.isSafeInteger(jobId) ? (jobId as number) : -1,
      signature: typeof signature === "string" ? signature : "",
    };
  }
}
