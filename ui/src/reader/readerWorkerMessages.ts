// The reader worker's one exchange: the prepared page's markup in, Readability's article (or the
// text of what went wrong) out. Both sides check what they receive: a message is only data.

import { findArticle } from "./readabilityPass";
import type { FoundArticle } from "./readabilityPass";

export interface ReaderJob {
  readonly markup: string;
  readonly url: string;
}

export type ReaderReply = { readonly article: FoundArticle | null } | { readonly error: string };

function isJob(data: unknown): data is ReaderJob {
  const job = data as Partial<ReaderJob> | null;
  return typeof job === "object" && job !== null && typeof job.markup === "string" && typeof job.url === "string";
}

/** The worker's answer to one message. */
export function answerReaderJob(data: unknown): ReaderReply {
  if (!isJob(data)) return { error: "" };
  try {
    return { article: findArticle(data.markup, data.url) };
  } catch (error) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
}

const FIELDS = ["content", "title", "byline", "siteName", "excerpt"] as const;

/** A reply as the worker sends it, or null for anything else. */
export function readReply(data: unknown): ReaderReply | null {
  const reply = data as Record<string, unknown> | null;
  if (typeof reply !== "object" || reply === null) return null;
  if ("error" in reply) return typeof reply.error === "string" ? { error: reply.error } : null;
  const article = reply.article as Record<string, unknown> | null | undefined;
  if (article === null) return { article: null };
  if (typeof article !== "object" || !FIELDS.every((field) => typeof article[field] === "string")) return null;
  return { article: article as unknown as FoundArticle };
}
