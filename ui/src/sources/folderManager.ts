// The folder manager's pure rules: which feeds are listed, which folders a move may go to, and
// the library changes of creating, renaming, deleting and moving. Changes throw the folder
// model's validation error and leave the library untouched then.

import { addFolder, isFolderNameTaken, normalizeFolderName, renumberFolders, sortFolders } from "../library/folders";
import { FolderValidationError } from "../library/folders";
import type { Feed, Folder, Locale, Snapshot } from "../library/records";
import { localeTag } from "../texts/translate";

/** The subscribed feeds filed in a folder ("" for none), narrowed by the search. */
export function listedFeeds(library: Snapshot, folderId: string, search: string, locale: Locale): Feed[] {
  const known = new Set(library.folders.map((folder) => folder.id));
  const tag = localeTag(locale);
  const query = search.trim().toLocaleLowerCase(tag);
  return library.feeds.filter((feed) => {
    if (!feed.subscribed) return false;
    const filed = known.has(feed.folderId) ? feed.folderId : "";
    if (filed !== folderId) return false;
    return query === "" || `${feed.name} ${feed.siteUrl}`.toLocaleLowerCase(tag).includes(query);
  });
}

/** Where ticked feeds may go: "no folder" (null name) and every folder but the selected one. */
export function moveTargets(folders: readonly Folder[], selectedId: string): Array<{ id: string; name: string | null }> {
  const others = sortFolders(folders).filter((folder) => folder.id !== selectedId);
  return [{ id: "", name: null }, ...others.map((folder) => ({ id: folder.id, name: folder.name }))];
}

export function canMove(ticked: ReadonlySet<string>, target: string, selectedId: string): boolean {
  return ticked.size > 0 && target !== selectedId;
}

export function canRename(folders: readonly Folder[], folderId: string, text: string): boolean {
  const folder = folders.find((entry) => entry.id === folderId);
  return folder !== undefined && text.trim() !== "" && text !== folder.name;
}

export function createdFolder(library: Snapshot, name: string, id: string, now: string): { state: Snapshot; folder: Folder } {
  if (isFolderNameTaken(library.folders, name)) throw new FolderValidationError("duplicate-name");
  const folder = addFolder(library.folders, { id, name, createdAt: now });
  return { state: { ...library, folders: sortFolders([...library.folders, folder]) }, folder };
}

export function renamedFolder(library: Snapshot, folderId: string, text: string): { state: Snapshot; name: string } {
  const name = normalizeFolderName(text);
  if (isFolderNameTaken(library.folders, name, folderId)) throw new FolderValidationError("duplicate-name");
  if (!library.folders.some((folder) => folder.id === folderId)) throw new FolderValidationError("folder-not-found");
  const folders = sortFolders(library.folders.map((folder) => (folder.id === folderId ? { ...folder, name } : folder)));
  return { state: { ...library, folders }, name };
}

/** The folder goes; the others keep their order, renumbered; its feeds are left without a folder. */
export function deletedFolder(library: Snapshot, folderId: string): Snapshot {
  const folders = renumberFolders(sortFolders(library.folders.filter((folder) => folder.id !== folderId)));
  const feeds = library.feeds.map((feed) => (feed.folderId === folderId ? { ...feed, folderId: "" } : feed));
  return { ...library, folders, feeds };
}

/** Every ticked feed, listed or not, gets the target folder. */
export function movedFeeds(library: Snapshot, ticked: ReadonlySet<string>, target: string): Snapshot {
  const feeds = library.feeds.map((feed) =>
    ticked.has(feed.id) && feed.folderId !== target ? { ...feed, folderId: target } : feed,
  );
  return { ...library, feeds };
}

/** "Select all": unticks the listed feeds when all of them are ticked, else ticks them all. */
export function toggledAll(ticked: ReadonlySet<string>, listed: readonly Feed[]): Set<string> {
  const next = new Set(ticked);
  const all = listed.length > 0 && listed.every((feed) => ticked.has(feed.id));
  for (const feed of listed) {
    if (all) next.delete(feed.id);
    else next.add(feed.id);
  }
  return next;
}
