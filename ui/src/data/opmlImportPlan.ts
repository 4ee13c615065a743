// What an OPML import adds to the library: the entries not yet subscribed become new feeds, in the
// folders their paths name (a folder of the same name is reused, one missing is made). Pure, so the
// data controller only asks and stores.

import { addFolder, folderNameKey } from "../library/folders";
import type { Feed, Folder, Snapshot } from "../library/records";
import type { OpmlEntry } from "./opmlExchange";
import { normalizedUrl } from "./publicWebUrl";

const NEW_FEED_NAME_LIMIT = 500;

/** At most LIMIT UTF-16 units; a character that would not fit whole is left out. */
function cutUnits(text: string, limit: number): string {
  if (text.length <= limit) return text;
  let cut = text.slice(0, limit);
  const last = cut.charCodeAt(cut.length - 1);
  if (last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
  return cut;
}

/** A folder's name as matched against an imported path; null for a name no folder could take. */
function folderKeyOrNull(name: string): string | null {
  try {
    return folderNameKey(name);
  } catch {
    return null;
  }
}

export interface OpmlImportPlan {
  /** The library's folders with those the import makes, unsorted. */
  readonly folders: Folder[];
  /** The new feeds, in the list's order; empty when every entry is subscribed already. */
  readonly added: Feed[];
}

/** The import of ENTRIES into LIBRARY at NOW (an ISO time), new ids from NEW_ID. */
export function planOpmlImport(
  library: Snapshot,
  entries: readonly OpmlEntry[],
  now: string,
  newId: () => string,
): OpmlImportPlan {
  const known = new Set(library.feeds.filter((feed) => feed.subscribed).map((feed) => normalizedUrl(feed.url) ?? feed.url));
  const fresh = entries.filter((entry) => !known.has(entry.url));
  const folders: Folder[] = [...library.folders];
  if (fresh.length === 0) return { folders, added: [] };
  const byPath = new Map<string, string>();
  const folderFor = (path: string): string => {
    if (path.trim() === "") return "";
    const key = folderNameKey(path);
    const found = byPath.get(key) ?? folders.find((folder) => folderKeyOrNull(folder.name) === key)?.id;
    if (found !== undefined) {
      byPath.set(key, found);
      return found;
    }
    const folder = addFolder(folders, { id: newId(), name: path, createdAt: now });
    folders.push(folder);
    byPath.set(key, folder.id);
    return folder.id;
  };
  const added = fresh.map((entry) => ({
    id: newId(),
    name: cutUnits(entry.name, NEW_FEED_NAME_LIMIT),
    url: entry.url,
    siteUrl: entry.siteUrl,
    folderId: folderFor(entry.folder),
    icon: "news",
    color: "#075bd8",
    faviconUrl: "",
    useFavicon: false,
    status: "refreshing" as const,
    lastUpdated: now,
    historyPage: 1,
    historyExhausted: false,
    subscribed: true,
    etag: "",
    lastModified: "",
  }));
  return { folders, added };
}
