import type { Snapshot } from "../library/records";
import { isLibrarySelection } from "./selection";
import type { SelectionKey } from "./selection";
import { localDateKey } from "../search/dateKey";

/** Articles per local day for the calendar: subscribed feeds, or every article in the library selections. */
export function dayCounts(library: Snapshot, selection: SelectionKey): Map<string, number> {
  const everything = isLibrarySelection(selection);
  const subscribed = new Set(library.feeds.filter((feed) => feed.subscribed).map((feed) => feed.id));
  const counts = new Map<string, number>();
  for (const article of library.articles) {
    if (!everything && !subscribed.has(article.feedId)) continue;
    const key = localDateKey(article.publishedAt);
    if (key !== "") counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return counts;
}
