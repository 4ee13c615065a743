// From the clustering plan to what the article list draws: the plan in use while a newer one is
// computed, and the plan applied to the articles that the selection, search and date filter let
// through (a cluster with one visible member is listed as that article alone).

import type { Article } from "../library/records";
import { singleEntry, sortNewestFirst, timestampOf } from "./storyPlan";
import type { PlanEntry, StoryPlan } from "./storyPlan";
import { libraryPositions, publishedTimes } from "../library/publishedTimes";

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
  const base = stored.signature === signature || stored.plan.length > 0 ? stored.plan : NO_PLAN;
  const covered = new Set<string>();
  for (const entry of base) for (const id of entry.articleIds) covered.add(id);
  const missing = articles.filter((article) => !covered.has(article.id));
  if (missing.length === 0) return base;
  const plan = [...base, ...missing.map((article) => singleEntry(article.id))];
  shapes.set(plan, { base, source: articles });
  return plan;
}

const NO_PLAN: StoryPlan = [];

/** A plan made of `base` and, after it, every article of `source` that base does not cover, alone. */
interface PlanShape {
  readonly base: StoryPlan;
  readonly source: readonly Article[];
}

// The shape of each plan the list is shown with: the job's plan covers a few thousand articles
// and the rest of a big library follows alone, so the places of that rest are their order in the
// library, found without a map of every article.
const shapes = new WeakMap<StoryPlan, PlanShape>();

export function entryDate(entry: ListEntry): string {
  return entry.kind === "cluster" ? entry.newestPublishedAt : entry.article.publishedAt;
}

function singleListEntry(article: Article): SingleListEntry {
  return { kind: "article", id: article.id, article };
}

/**
 * The entries of a list, counted whole but made only as far as they are asked for: the list draws
 * a page of them at a time, and on a big library a record per article on every change of view
 * would cost more than everything drawn.
 */
export interface EntryList {
  readonly length: number;
  /**
   * The first `count` entries (all of them when the list is shorter), the same records on each ask.
   * The array may be the list's own, which later asks for more make longer: read it, do not keep it.
   */
  first(count: number): readonly ListEntry[];
}

/** An entry list whose entries are made in order by `next`, one per call, and kept. */
function lazyEntryList(length: number, next: () => ListEntry): EntryList {
  const made: ListEntry[] = [];
  return {
    length,
    first(count) {
      const wanted = Math.min(length, Math.max(0, count));
      while (made.length < wanted) made.push(next());
      return made.length === wanted ? made : made.slice(0, wanted);
    },
  };
}

function entryListOf(entries: readonly ListEntry[]): EntryList {
  return { length: entries.length, first: (count) => (count >= entries.length ? entries : entries.slice(0, Math.max(0, count))) };
}

/** Every article alone, in the list's order. */
export function singleEntryList(articles: readonly Article[]): EntryList {
  let at = 0;
  return lazyEntryList(articles.length, () => singleListEntry(articles[at++]!));
}

/** The plan's entries over the visible articles, newest first; entries of one date keep their order. */
export function applyStoryPlan(plan: StoryPlan, visible: readonly Article[]): ListEntry[] {
  const list = storyEntryList(plan, visible);
  return [...list.first(list.length)];
}

/** The same entries as `applyStoryPlan`, made as far as they are asked for. */
export function storyEntryList(plan: StoryPlan, visible: readonly Article[]): EntryList {
  return applyToOrderedList(plan, visible) ?? entryListOf(applyStoryPlanInFull(plan, visible));
}

const keptEntryLists = new WeakMap<StoryPlan | readonly Article[], WeakMap<readonly Article[], EntryList>>();

/**
 * The entry list of a list that is never changed after it is made (a view's listed articles, kept
 * while the library and the filters stay), with the plan while grouping is on: kept with that
 * list and plan, so that going back to a view does not go over its articles again.
 */
export function keptEntryList(plan: StoryPlan | null, visible: readonly Article[]): EntryList {
  const owner = plan ?? visible;
  let lists = keptEntryLists.get(owner);
  if (!lists) keptEntryLists.set(owner, (lists = new WeakMap()));
  let list = lists.get(visible);
  if (!list) lists.set(visible, (list = plan ? storyEntryList(plan, visible) : singleEntryList(visible)));
  return list;
}

interface PlanPlaces {
  /** The index of the plan entry of each article. */
  readonly place: ReadonlyMap<string, number>;
  /** The entries of two or more articles. */
  readonly grouped: readonly number[];
  /** 1 at the index of each entry of two or more articles. */
  readonly isGrouped: Uint8Array;
}

// Made once per plan; the plan changes with the library and the clustering, not with the view.
const placesOfPlans = new WeakMap<StoryPlan, PlanPlaces | null>();

/** Where each article stands in the plan; null when one stands in two entries. */
function planPlaces(plan: StoryPlan): PlanPlaces | null {
  if (placesOfPlans.has(plan)) return placesOfPlans.get(plan)!;
  const place = new Map<string, number>();
  const grouped: number[] = [];
  const isGrouped = new Uint8Array(plan.length);
  let unique = true;
  plan.forEach((entry, index) => {
    if (entry.articleIds.length > 1) {
      grouped.push(index);
      isGrouped[index] = 1;
    }
    for (const id of entry.articleIds) {
      if (place.has(id)) unique = false;
      place.set(id, index);
    }
  });
  const places = unique ? { place, grouped, isGrouped } : null;
  placesOfPlans.set(plan, places);
  return places;
}

interface LibraryPlaces {
  readonly source: readonly Article[];
  /** The plan place of each article of `source`; -1 where the plan does not cover it. */
  readonly placeAt: Int32Array;
  readonly grouped: readonly number[];
  /** 1 at the place of each entry of two or more articles. */
  readonly isGrouped: Uint8Array;
}

// The plan places of one library's articles by position, made once per plan and library: every
// view of that library then finds its articles' places without looking each one up by id.
const libraryPlacesOfPlans = new WeakMap<StoryPlan, LibraryPlaces | null>();
const uniqueIdLists = new WeakMap<readonly Article[], boolean>();

/** Whether no two articles of a library share an id; asked once per library record list. */
function idsUnique(articles: readonly Article[]): boolean {
  let unique = uniqueIdLists.get(articles);
  if (unique === undefined) {
    unique = new Set(articles.map((article) => article.id)).size === articles.length;
    uniqueIdLists.set(articles, unique);
  }
  return unique;
}

/** The places of a library's articles in a plan; null when an article stands in two entries. */
function libraryPlaces(plan: StoryPlan, source: readonly Article[]): LibraryPlaces | null {
  const known = libraryPlacesOfPlans.get(plan);
  if (known !== undefined && (known === null || known.source === source)) return known;
  const placeAt = new Int32Array(source.length);
  const shape = shapes.get(plan);
  let found: LibraryPlaces | null = null;
  if (shape && shape.source === source && idsUnique(source)) {
    // The base's own places, then the rest alone in library order.
    const base = planPlaces(shape.base);
    if (base) {
      let rest = shape.base.length;
      for (let index = 0; index < source.length; index += 1) {
        placeAt[index] = base.place.get(source[index]!.id) ?? rest++;
      }
      const isGrouped = new Uint8Array(plan.length);
      isGrouped.set(base.isGrouped);
      found = { source, placeAt, grouped: base.grouped, isGrouped };
    }
  } else {
    const places = planPlaces(plan);
    if (places) {
      for (let index = 0; index < source.length; index += 1) placeAt[index] = places.place.get(source[index]!.id) ?? -1;
      found = { source, placeAt, grouped: places.grouped, isGrouped: places.isGrouped };
    }
  }
  libraryPlacesOfPlans.set(plan, found);
  return found;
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
function applyToOrderedList(plan: StoryPlan, visible: readonly Article[]): EntryList | null {
  const picked = libraryPositions(visible);
  const inLibrary = picked ? libraryPlaces(plan, picked.source) : null;
  const places = inLibrary ?? planPlaces(plan);
  if (!places) return null;
  const times = publishedTimes(visible);
  // By library position where the list's were kept, else by id.
  const placeAt = inLibrary?.placeAt;
  const positions = picked?.positions;
  const byId = "place" in places ? places.place : null;
  // The articles alone in their entry, as list positions and plan places: no record per article
  // until the entries themselves are made.
  const alone = new Int32Array(visible.length);
  const alonePlace = new Int32Array(visible.length);
  let count = 0;
  const taken = new Uint8Array(plan.length);
  const inGroups = new Map<string, Article>();
  let ties = false;
  for (let index = 0; index < visible.length; index += 1) {
    const place = placeAt && positions ? placeAt[positions[index]!]! : (byId!.get(visible[index]!.id) ?? -1);
    if (place < 0) continue;
    if (places.isGrouped[place] === 1) {
      const article = visible[index]!;
      inGroups.set(article.id, article);
      continue;
    }
    const time = times[index]!;
    // An article listed twice would stand once on the full road.
    if (taken[place] === 1) return null;
    taken[place] = 1;
    if (Number.isNaN(time)) return null;
    if (count > 0) {
      const before = times[alone[count - 1]!]!;
      if (time > before) return null;
      if (time === before) ties = true;
    }
    alone[count] = index;
    alonePlace[count] = place;
    count += 1;
  }
  // Runs of one time go in plan order, as the full sort's tie-break puts them.
  for (let first = 0; ties && first < count;) {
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
  // The stories merged in before the first article alone that is older, or as old and later in
  // the plan; the article records made only as the list is drawn.
  let next = 0;
  let at = 0;
  return lazyEntryList(count + groups.length, () => {
    if (at < count) {
      const time = times[alone[at]!]!;
      const place = alonePlace[at]!;
      const group = groups[next];
      if (group && (group.time > time || (group.time === time && group.place < place))) {
        next += 1;
        return group.entry;
      }
      return singleListEntry(visible[alone[at++]!]!);
    }
    return groups[next++]!.entry;
  });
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
