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

/** The article of a reply, null when Readability found none; a reply of another shape is thrown. */
export function articleOfReply(data: unknown): FoundArticle | null {
  const reply = data as Record<string, unknown> | null;
  if (typeof reply !== "object" || reply === null) throw new Error("");
  if ("error" in reply) throw new Error(typeof reply.error === "string" ? reply.error : "");
  const article = reply.article as Record<string, unknown> | null | undefined;
  if (article === null) return null;
  if (typeof article !== "object" || !FIELDS.every((field) => typeof article[field] === "string")) throw new Error("");
  return article as unknown as FoundArticle;
}
