// Normalising the library as it comes from the store (or a backup): every record gets the form the
// page relies on, and a value the host could not read back is replaced by its default.

import { cleanArticleText, cleanFeedText } from "./textCleanup";
import { normalizeFeedAppearance } from "./feedAppearance";
import { sortFolders, renumberFolders } from "./folders";
import { normalizeUiSettings } from "./uiSettings";
import type { Article, BackupSettings, Feed, FeedStatus, Folder, Snapshot, Theme } from "./records";

type Raw = Record<string, unknown>;

function asRecord(value: unknown): Raw {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Raw) : {};
}

function asList(value: unknown): Raw[] {
  return Array.isArray(value) ? value.map(asRecord) : [];
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

function normalizeFolders(raw: unknown, now: string): Folder[] {
  const folders: Folder[] = [];
  asList(raw).forEach((entry, index) => {
    if (typeof entry.id !== "string" || entry.id === "") return;
    const name = cleanFeedText(entry.name).normalize("NFC").trim();
    if (name === "") return;
    folders.push({
      id: entry.id,
      name,
      position: Number.isInteger(entry.position) ? (entry.position as number) : index,
      createdAt: typeof entry.createdAt === "string" ? entry.createdAt : now,
    });
  });
  return renumberFolders(sortFolders(folders));
}

function normalizeStatus(value: unknown): FeedStatus {
  return value === "error" ? "error" : "ok";
}

function normalizeFeed(entry: Raw, folderIds: ReadonlySet<string>): Feed {
  const { icon, color } = normalizeFeedAppearance(entry.icon, entry.color);
  const faviconUrl = text(entry.faviconUrl);
  const historyPage = Number(entry.historyPage);
  return {
    id: entry.id as string,
    name: cleanFeedText(entry.name),
    url: entry.url as string,
    siteUrl: entry.siteUrl as string,
    folderId: typeof entry.folderId === "string" && folderIds.has(entry.folderId) ? entry.folderId : "",
    icon,
    color,
    faviconUrl,
    useFavicon: faviconUrl !== "" && entry.useFavicon === true,
    status: normalizeStatus(entry.status),
    lastUpdated: entry.lastUpdated as string,
    // The host reads the page as an integer; a fractional one would make it refuse every write.
    historyPage:
      typeof entry.historyPage !== "boolean" && historyPage >= 1 ? Math.min(Math.floor(historyPage), Number.MAX_SAFE_INTEGER) : 1,
    historyExhausted: entry.historyExhausted === true,
    subscribed: entry.subscribed !== false,
    etag: text(entry.etag),
    lastModified: text(entry.lastModified),
  };
}

/**
 * One string for each distinct feed id of a library's articles. A parsed answer gives every
 * article its own copy of its feed's id (a hundred thousand strings for two hundred feeds), and
 * each copy is one more thing the page's collector visits for as long as the library is held.
 */
function feedIdTexts(feeds: readonly { readonly id: string }[] = []): (value: unknown) => unknown {
  const texts = new Map<string, string>();
  for (const feed of feeds) texts.set(feed.id, feed.id);
  return (value) => {
    if (typeof value !== "string") return value;
    const known = texts.get(value);
    if (known !== undefined) return known;
    texts.set(value, value);
    return value;
  };
}

/**
 * An article record normalised from VALUE, which gives the raw value of each of its fields;
 * FEED_ID gives the one copy of its feed's id that the library's articles share.
 */
function normalizeArticle(value: (key: keyof Article) => unknown, feedId: (value: unknown) => unknown): Article {
  return {
    id: value("id") as string,
    feedId: feedId(value("feedId")) as string,
    title: cleanFeedText(value("title")),
    url: value("url") as string,
    publishedAt: value("publishedAt") as string,
    excerpt: cleanArticleText(value("excerpt")),
    content: cleanArticleText(value("content")),
    imageUrl: text(value("imageUrl")),
    readerHtml: text(value("readerHtml")),
    readerTitle: text(value("readerTitle")),
    readerByline: text(value("readerByline")),
    readerSiteName: text(value("readerSiteName")),
    readerFetchedAt: text(value("readerFetchedAt")),
    read: value("read") === true,
    favoriteAt: textOrNull(value("favoriteAt")),
    readLaterAt: textOrNull(value("readLaterAt")),
  };
}

/**
 * The articles that lists by field give (FIELDS: each field's values in the articles' order, COUNT
 * articles), normalised as normalizeLoadedState normalises the same records: the records are made
 * once, already normalised, instead of a raw record of each article first.
 */
export function normalizeArticleFields(fields: Readonly<Record<string, readonly unknown[]>>, count: number): Article[] {
  const articles: Article[] = new Array<Article>(count);
  const feedId = feedIdTexts();
  for (let index = 0; index < count; index += 1) articles[index] = normalizeArticle((key) => fields[key]?.[index], feedId);
  return articles;
}

export function normalizeTheme(value: unknown): Theme | null {
  return value === "light" || value === "dark" ? value : null;
}

export function normalizeBackup(value: unknown): BackupSettings {
  const raw = asRecord(value);
  return {
    automatic: raw.automatic === true,
    directory: text(raw.directory),
    lastBackupAt: textOrNull(raw.lastBackupAt),
  };
}

export function normalizeLoadedState(state: unknown, region: unknown, now: string): Snapshot {
  const raw = asRecord(state);
  const folders = normalizeFolders(raw.folders, now);
  const folderIds = new Set(folders.map((folder) => folder.id));
  const feeds = asList(raw.feeds).map((entry) => normalizeFeed(entry, folderIds));
  const feedId = feedIdTexts(feeds);
  return {
    folders,
    feeds,
    articles: asList(raw.articles).map((entry) => normalizeArticle((key) => entry[key], feedId)),
    theme: normalizeTheme(raw.theme),
    backup: normalizeBackup(raw.backup),
    ui: normalizeUiSettings(raw.ui, region),
  };
}
