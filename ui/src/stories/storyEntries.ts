// From the clustering plan to what the article list draws: the plan in use while a newer one is
// computed, and the plan applied to the articles that the selection, search and date filter let
// through (a cluster with one visible member is listed as that article alone).

import type { Article } from "../library/records";
import { everyArticleAlone, singleEntry, sortNewestFirst, timestampOf } from "./storyPlan";
import type { PlanEntry, StoryPlan } from "./storyPlan";
import { publishedTimes } from "../library/publishedTimes";

export interface StoredPlan {
  readonly signature: string;
  readonly plan: StoryPlan;
}

export const NO_STORED_PLAN: StoredPlan = { signature: "", plan: [] };

export interface SingleListEntry {
  readonly kind: "article";
  readonly id: string;
  readonly article: Article;
}

export interface ClusterListEntry {
  readonly kind: "cluster";
  readonly id: string;
  readonly lead: Article;
  /** The visible members, newest first. */
  readonly members: readonly Article[];
  readonly confidence: number;
  readonly newestPublishedAt: string;
}

export type ListEntry = SingleListEntry | ClusterListEntry;

/**
 * The plan the list uses: the stored one while it is current or holds anything, so that the last
 * grouping stays until a newer job answers; every article it does not cover follows alone.
 */
export function planShown(stored: StoredPlan, signature: string, articles: readonly Article[]): StoryPlan {
  const base = stored.signature === signature || stored.plan.length > 0 ? stored.plan : everyArticleAlone(articles);
  const covered = new Set<string>();
  for (const entry of base) for (const id of entry.articleIds) covered.add(id);
  const missing = articles.filter((article) => !covered.has(article.id));
  return missing.length === 0 ? base : [...base, ...missing.map((article) => singleEntry(article.id))];
}

export function entryDate(entry: ListEntry): string {
  return entry.kind === "cluster" ? entry.newestPublishedAt : entry.article.publishedAt;
}

export function entryArticles(entry: ListEntry): readonly Article[] {
  return entry.kind === "cluster" ? entry.members : [entry.article];
}

export function singleEntries(articles: readonly Article[]): SingleListEntry[] {
  return articles.map((article) => ({ kind: "article", id: article.id, article }));
}

/** The plan's entries over the visible articles, newest first; entries of one date keep their order. */
export function applyStoryPlan(plan: StoryPlan, visible: readonly Article[]): ListEntry[] {
  return applyToOrderedList(plan, visible) ?? applyStoryPlanInFull(plan, visible);
}

interface PlanPlaces {
  /** The index of the plan entry of each article. */
  readonly place: ReadonlyMap<string, number>;
  /** The entries of two or more articles. */
  readonly grouped: readonly number[];
}

// Made once per plan; the plan changes with the library and the clustering, not with the view.
const placesOfPlans = new WeakMap<StoryPlan, PlanPlaces | null>();

/** Where each article stands in the plan; null when one stands in two entries. */
function planPlaces(plan: StoryPlan): PlanPlaces | null {
  if (placesOfPlans.has(plan)) return placesOfPlans.get(plan)!;
  const place = new Map<string, number>();
  const grouped: number[] = [];
  let unique = true;
  plan.forEach((entry, index) => {
    if (entry.articleIds.length > 1) grouped.push(index);
    for (const id of entry.articleIds) {
      if (place.has(id)) unique = false;
      place.set(id, index);
    }
  });
  const places = unique ? { place, grouped } : null;
  placesOfPlans.set(plan, places);
  return places;
}

interface Placed {
  readonly entry: ListEntry;
  readonly time: number;
  readonly place: number;
}

const newerOrEarlier = (a: Placed, b: Placed) => b.time - a.time || a.place - b.place;

/**
 * The same entries in the same order as the full road, for a visible list that is already newest
 * first (as the article list's is): the articles alone in their entry keep the list's order, only
 * those of one time are put in plan order, and the few grouped entries are sorted and merged in.
 * On a big library this spares sorting every entry again. Null when the list's order cannot be
 * used (a time out of order or unreadable, an article in two entries): the full road then.
 */
function applyToOrderedList(plan: StoryPlan, visible: readonly Article[]): ListEntry[] | null {
  const places = planPlaces(plan);
  if (!places) return null;
  const times = publishedTimes(visible);
  // The articles alone in their entry, as list positions and plan places: no record per article
  // until the entries themselves are made.
  const alone = new Int32Array(visible.length);
  const alonePlace = new Int32Array(visible.length);
  let count = 0;
  const taken = new Uint8Array(plan.length);
  const inGroups = new Map<string, Article>();
  for (let index = 0; index < visible.length; index += 1) {
    const article = visible[index]!;
    const place = places.place.get(article.id);
    if (place === undefined) continue;
    if (plan[place]!.articleIds.length > 1) {
      inGroups.set(article.id, article);
      continue;
    }
    const time = times[index]!;
    // An article listed twice would stand once on the full road.
    if (taken[place] === 1) return null;
    taken[place] = 1;
    if (Number.isNaN(time) || (count > 0 && time > times[alone[count - 1]!]!)) return null;
    alone[count] = index;
    alonePlace[count] = place;
    count += 1;
  }
  // Runs of one time go in plan order, as the full sort's tie-break puts them.
  for (let first = 0; first < count;) {
    let end = first + 1;
    while (end < count && times[alone[end]!] === times[alone[first]!]) end += 1;
    if (end - first > 1) {
      const run = Array.from({ length: end - first }, (_, offset) => first + offset).sort(
        (a, b) => alonePlace[a]! - alonePlace[b]!,
      );
      const indices = run.map((at) => alone[at]!);
      const runPlaces = run.map((at) => alonePlace[at]!);
      for (let offset = 0; offset < run.length; offset += 1) {
        alone[first + offset] = indices[offset]!;
        alonePlace[first + offset] = runPlaces[offset]!;
      }
    }
    first = end;
  }
  const groups: Placed[] = [];
  for (const place of places.grouped) {
    const planned = plan[place]!;
    const members: Article[] = [];
    for (const id of planned.articleIds) {
      const article = inGroups.get(id);
      if (article) members.push(article);
    }
    const entry = groupEntry(planned, members);
    if (entry) groups.push({ entry, time: timestampOf(entryDate(entry)), place });
  }
  groups.sort(newerOrEarlier);
  const entries: ListEntry[] = new Array(count + groups.length);
  let next = 0;
  let written = 0;
  for (let at = 0; at < count; at += 1) {
    const time = times[alone[at]!]!;
    const place = alonePlace[at]!;
    while (next < groups.length && (groups[next]!.time > time || (groups[next]!.time === time && groups[next]!.place < place))) {
      entries[written++] = groups[next++]!.entry;
    }
    const article = visible[alone[at]!]!;
    entries[written++] = { kind: "article", id: article.id, article };
  }
  while (next < groups.length) entries[written++] = groups[next++]!.entry;
  return entries;
}

/** A plan entry over its visible members: none, one article alone, or a story of two or more. */
function groupEntry(entry: PlanEntry, members: Article[]): ListEntry | null {
  if (members.length === 0) return null;
  if (entry.kind === "article" || members.length === 1) return { kind: "article", id: members[0]!.id, article: members[0]! };
  sortNewestFirst(members, (article) => timestampOf(article.publishedAt));
  return {
    kind: "cluster",
    id: entry.id,
    lead: members.find((article) => article.id === entry.leadId) ?? members[0]!,
    members,
    confidence: entry.confidence,
    newestPublishedAt: members[0]!.publishedAt,
  };
}

/** The plan applied by building every entry and sorting them all: the road for any list. */
function applyStoryPlanInFull(plan: StoryPlan, visible: readonly Article[]): ListEntry[] {
  const byId = new Map(visible.map((article) => [article.id, article]));
  const entries: ListEntry[] = [];
  for (const planned of plan) {
    const members: Article[] = [];
    for (const id of planned.articleIds) {
      const article = byId.get(id);
      if (article) members.push(article);
    }
    const entry = groupEntry(planned, members);
    if (entry) entries.push(entry);
  }
  return sortNewestFirst(entries, (entry) => timestampOf(entryDate(entry)));
}
