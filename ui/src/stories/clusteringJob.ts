// What the page sends to story clustering: the first 5000 articles of the library, each reduced to
// the fields clustering reads, and a signature that changes only when one of those fields, the
// order or the count does (marking read or favourite starts no job).

import type { Article } from "../library/records";
import { FNV_OFFSET, fnv1aBase36, fnvFold } from "./fnv1a";
import { MAX_ARTICLES } from "./clusterArticles";
import type { ClusteringArticle } from "./storyPlan";
import { EXCERPT_CHARACTERS, firstCharacters } from "./textFeatures";

const GROUPING_OFF_OFFSET = 84696351;
const FINGERPRINT_END = 31;
const SEPARATOR = "\u001f";

const fingerprints = new WeakMap<ClusteringArticle, string>();

/** The hash of what clustering reads of an article; records are immutable, so it is kept per record. */
export function articleFingerprint(article: ClusteringArticle): string {
  const known = fingerprints.get(article);
  if (known !== undefined) return known;
  const excerpt = firstCharacters(article.excerpt, EXCERPT_CHARACTERS);
  const fingerprint = fnv1aBase36([article.id, article.feedId, article.title, excerpt, article.publishedAt].join(SEPARATOR));
  fingerprints.set(article, fingerprint);
  return fingerprint;
}

export function buildClusteringJob(articles: readonly Article[]): ClusteringArticle[] {
  return articles.slice(0, MAX_ARTICLES).map(({ id, feedId, title, excerpt, publishedAt }) => ({
    id,
    feedId,
    title,
    excerpt,
    publishedAt,
  }));
}

function signatureOf(fingerprintList: readonly string[], grouping: boolean): string {
  let hash = grouping ? FNV_OFFSET : GROUPING_OFF_OFFSET;
  for (const fingerprint of fingerprintList) {
    for (let index = 0; index < fingerprint.length; index += 1) hash = fnvFold(hash, fingerprint.charCodeAt(index));
    hash = fnvFold(hash, FINGERPRINT_END);
  }
  return `${grouping ? "1" : "0"}:${fingerprintList.length}:${hash.toString(36)}`;
}

export function jobSignature(jobList: readonly ClusteringArticle[], grouping: boolean): string {
  return signatureOf(jobList.map(articleFingerprint), grouping);
}

export interface JobListWithSignature {
  readonly jobList: readonly ClusteringArticle[];
  readonly signature: string;
}

/** Keeps the last job list while the signature of the library's first 5000 articles stays the same. */
export class ClusteringJobMemo {
  private last: JobListWithSignature = { jobList: [], signature: "" };

  ask(articles: readonly Article[]): JobListWithSignature {
    const first = articles.slice(0, MAX_ARTICLES);
    // Fingerprints of the library's records, which stay the same objects while unchanged.
    const signature = signatureOf(first.map(articleFingerprint), true);
    if (signature !== this.last.signature) this.last = { jobList: buildClusteringJob(first), signature };
    return this.last;
  }
}
