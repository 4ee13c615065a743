// The backup document: one JSON text with the whole library, written by the page and read back
// by its own validating reader. The reader refuses the whole file at the first fault, with one
// Russian message, and never hands on a record the store or the page could not hold.

import { cleanArticleText, cleanFeedText } from "../library/textCleanup";
import { normalizeFeedAppearance } from "../library/feedAppearance";
import { renumberFolders, sortFolders } from "../library/folders";
import { normalizeUiSettings } from "../library/uiSettings";
import { isoNow } from "../library/records";
import type { Article, Feed, FeedStatus, Folder, Theme, UiSettings } from "../library/records";
import { STORED_FIELD_LIMITS } from "../library/storedFieldLimits";
import { firstCodePoints, isPublicWebUrl } from "./publicWebUrl";

const { webAddress: ADDRESS, folder: FOLDER, feed: FEED, article: ARTICLE } = STORED_FIELD_LIMITS;

export const BACKUP_FORMAT = "kavri-backup";
export const BACKUP_VERSION = 3;
export const APP_VERSION = "3.0.4";
export const BACKUP_EXTENSION = ".kavribackup";

export const BACKUP_LIMITS = {
  text: STORED_FIELD_LIMITS.backupFile,
  folders: 10_000,
  feeds: 10_000,
  articles: 200_000,
} as const;

export const BACKUP_MESSAGES = {
  tooLarge: "Резервная копия слишком велика и не может быть открыта.",
  notJson: "Файл не является резервной копией KAVRI.",
  unsupported: "Формат или версия резервной копии не поддерживается.",
  noData: "В резервной копии отсутствуют данные KAVRI.",
  tooManyRecords: "Резервная копия содержит слишком много записей.",
  duplicateFolderIds: "В резервной копии найдены повторяющиеся идентификаторы папок.",
  duplicateFeedIds: "В резервной копии найдены повторяющиеся идентификаторы источников.",
  duplicateArticleIds: "В резервной копии найдены повторяющиеся идентификаторы публикаций.",
  sameFolderNames: "В резервной копии найдены папки с одинаковыми названиями.",
  badFolder: "В резервной копии найдена некорректная папка.",
  unnamedFolder: "В резервной копии найдена папка без названия.",
  folderServiceData: "В резервной копии повреждены служебные данные папки.",
  badFeed: "В резервной копии найден некорректный RSS-источник.",
  feedAddress: "В резервной копии найден источник с некорректным адресом.",
  feedStatus: "В резервной копии найден источник с неизвестным статусом.",
  feedIcon: "В резервной копии найдена некорректная иконка сайта.",
  feedFolder: "В резервной копии найден источник с неизвестной папкой.",
  feedServiceData: "В резервной копии повреждены служебные данные источника.",
  badArticle: "В резервной копии найдена некорректная публикация.",
  articleFeed: "В резервной копии найдена публикация без RSS-источника.",
  articleMarks: "В резервной копии повреждены отметки публикации.",
  articleAddress: "В резервной копии найдена публикация с некорректным адресом.",
  articleImage: "В резервной копии найдена публикация с некорректным изображением.",
  articleServiceData: "В резервной копии повреждены служебные данные публикации.",
} as const;

export function damagedFieldMessage(field: string): string {
  return `В резервной копии повреждено поле «${field}».`;
}

/** A fault of the backup file; its message is the one the user sees, FIELD the key of a damaged field. */
export class BackupFormatError extends Error {
  constructor(
    message: string,
    readonly field: string = "",
  ) {
    super(message);
  }
}

export interface BackupLibrary {
  readonly folders: readonly Folder[];
  readonly feeds: readonly Feed[];
  readonly articles: readonly Article[];
  readonly theme: Theme;
  readonly ui: UiSettings;
}

export type BackupKind = "backup" | "auto" | "before-restore" | "before-storage";

export function backupFileName(kind: BackupKind, now: Date): string {
  return `kavri-${kind}-${now.toISOString().replace(/[:.]/g, "-")}${BACKUP_EXTENSION}`;
}

/** The backup document as a value: what its text is the JSON of. */
export function backupDocumentValue(library: BackupLibrary, now: Date): Record<string, unknown> {
  return {
    format: BACKUP_FORMAT,
    version: BACKUP_VERSION,
    exportedAt: isoNow(now),
    appVersion: APP_VERSION,
    data: {
      folders: library.folders,
      feeds: library.feeds,
      articles: library.articles,
      settings: { theme: library.theme, ui: library.ui },
    },
  };
}

export function buildBackupDocument(library: BackupLibrary, now: Date): string {
  return JSON.stringify(backupDocumentValue(library, now), null, 2);
}

/** Articles of one part of a backup text: each part some megabytes at most. */
const ARTICLES_PER_TEXT_PART = 2000;

// Where the articles stand in the document's text: their key in `data`, four spaces in at the
// start of a line, where no text inside a string can stand (a string holds no raw line break).
const ARTICLES_KEY = '\n    "articles": [';

// The articles of a part as JSON.stringify writes them inside the document: the same nesting
// (a list two records in), so each is indented as it is there; the list's own lines are cut off.
const PART_HEAD = '{\n  "data": {\n    "articles": [\n';
const PART_TAIL = "\n    ]\n  }\n}";

/**
 * The text of DOCUMENT (a backupDocumentValue) in parts whose concatenation is exactly
 * JSON.stringify(DOCUMENT, null, 2): the document without its articles, cut where they stand, and
 * the articles in parts of ARTICLES_PER_TEXT_PART between. Each part is a few megabytes, so
 * that the text of a library of some hundred megabytes is never one string, and no part ends amid
 * a surrogate pair (each ends between two of the text's tokens).
 */
export function backupTextParts(document: Record<string, unknown>): string[] {
  const data = document.data as Record<string, unknown>;
  const articles = data.articles as readonly unknown[];
  const bare = JSON.stringify({ ...document, data: { ...data, articles: [] } }, null, 2);
  if (articles.length === 0) return [bare];
  const at = bare.indexOf(ARTICLES_KEY + "]") + ARTICLES_KEY.length;
  const parts = [bare.slice(0, at) + "\n"];
  for (let from = 0; from < articles.length; from += ARTICLES_PER_TEXT_PART) {
    const text = JSON.stringify({ data: { articles: articles.slice(from, from + ARTICLES_PER_TEXT_PART) } }, null, 2);
    const inner = text.slice(PART_HEAD.length, text.length - PART_TAIL.length);
    parts.push(from === 0 ? inner : ",\n" + inner);
  }
  parts.push("\n    " + bare.slice(at));
  return parts;
}

type Raw = Record<string, unknown>;

function isObject(value: unknown): value is Raw {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function fail(message: string, field = ""): never {
  throw new BackupFormatError(message, field);
}

function has(record: Raw, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(record, key);
}

function requiredText(record: Raw, key: string, limit: number): string {
  const value = record[key];
  if (typeof value !== "string" || value.length > limit) fail(damagedFieldMessage(key), key);
  return value;
}

function optionalText(record: Raw, key: string, limit: number): string {
  return has(record, key) ? requiredText(record, key, limit) : "";
}

function isValidDate(text: string): boolean {
  return Number.isFinite(Date.parse(text));
}

function readFolder(value: unknown): Folder {
  if (!isObject(value)) fail(BACKUP_MESSAGES.badFolder);
  const name = firstCodePoints(
    cleanFeedText(requiredText(value, "name", FOLDER.name))
      .normalize("NFC")
      .trim(),
    120,
  );
  if (name === "") fail(BACKUP_MESSAGES.unnamedFolder);
  const id = requiredText(value, "id", FOLDER.id).trim();
  const createdAt = requiredText(value, "createdAt", FOLDER.createdAt).trim();
  if (id === "" || !isValidDate(createdAt)) fail(BACKUP_MESSAGES.folderServiceData);
  const position = Number.isInteger(value.position) && (value.position as number) >= 0 ? (value.position as number) : 0;
  return { id, name, position, createdAt };
}

function readHistoryPage(value: unknown): number {
  if (typeof value !== "number" || !Number.isInteger(value) || value <= 0) return 1;
  return Math.min(value, 500);
}

function readFeed(value: unknown, folderIds: ReadonlySet<string>): Feed {
  if (!isObject(value)) fail(BACKUP_MESSAGES.badFeed);
  const rawStatus = requiredText(value, "status", FEED.status);
  const url = requiredText(value, "url", ADDRESS);
  const siteUrl = requiredText(value, "siteUrl", ADDRESS);
  if (!isPublicWebUrl(url) || !isPublicWebUrl(siteUrl)) fail(BACKUP_MESSAGES.feedAddress);
  if (rawStatus !== "ok" && rawStatus !== "error" && rawStatus !== "refreshing") fail(BACKUP_MESSAGES.feedStatus);
  const status: FeedStatus = rawStatus === "refreshing" ? "ok" : rawStatus;
  const { icon, color } = normalizeFeedAppearance(value.icon, value.color);
  const faviconUrl = optionalText(value, "faviconUrl", ADDRESS);
  if (faviconUrl !== "" && !isPublicWebUrl(faviconUrl)) fail(BACKUP_MESSAGES.feedIcon);
  const historyPage = readHistoryPage(value.historyPage);
  const folderId = requiredText(value, "folderId", FEED.folderId);
  if (folderId !== "" && !folderIds.has(folderId)) fail(BACKUP_MESSAGES.feedFolder);
  const id = requiredText(value, "id", FEED.id).trim();
  const name = firstCodePoints(cleanFeedText(requiredText(value, "name", FEED.name)).trim(), 500);
  const lastUpdated = requiredText(value, "lastUpdated", FEED.lastUpdated).trim();
  if (id === "" || name === "" || !isValidDate(lastUpdated)) fail(BACKUP_MESSAGES.feedServiceData);
  const useFavicon = faviconUrl !== "" && value.useFavicon === true;
  const historyExhausted = value.historyExhausted === true;
  const subscribed = value.subscribed !== false;
  const etag = requiredText(value, "etag", FEED.etag);
  const lastModified = requiredText(value, "lastModified", FEED.lastModified);
  return {
    id,
    name,
    url,
    siteUrl,
    folderId,
    icon,
    color,
    faviconUrl,
    useFavicon,
    status,
    lastUpdated,
    historyPage,
    historyExhausted,
    subscribed,
    etag,
    lastModified,
  };
}

function readMarkTime(value: unknown): string | null {
  return typeof value === "string" ? value.trim() : null;
}

function isBadMarkTime(mark: string | null): boolean {
  return mark !== null && (mark.length > ARTICLE.markTime || !isValidDate(mark));
}

function readArticle(value: unknown, feedIds: ReadonlySet<string>, now: Date): Article {
  if (!isObject(value)) fail(BACKUP_MESSAGES.badArticle);
  const feedId = requiredText(value, "feedId", ARTICLE.feedId).trim();
  if (!feedIds.has(feedId)) fail(BACKUP_MESSAGES.articleFeed);
  if (typeof value.read !== "boolean") fail(BACKUP_MESSAGES.articleMarks);
  const read = value.read;
  const url = requiredText(value, "url", ADDRESS);
  if (!isPublicWebUrl(url)) fail(BACKUP_MESSAGES.articleAddress);
  const imageUrl = optionalText(value, "imageUrl", ADDRESS);
  if (imageUrl !== "" && !isPublicWebUrl(imageUrl)) fail(BACKUP_MESSAGES.articleImage);
  const id = requiredText(value, "id", ARTICLE.id).trim();
  const title = firstCodePoints(cleanFeedText(requiredText(value, "title", ARTICLE.title)).trim(), 4000);
  const publishedAt = requiredText(value, "publishedAt", ARTICLE.publishedAt).trim();
  const readerFetchedAt = optionalText(value, "readerFetchedAt", ARTICLE.readerFetchedAt).trim();
  // An older backup marks favourites with a flag only; they become favourites as of this reading.
  const favoriteAt = typeof value.favoriteAt === "string" ? value.favoriteAt.trim() : value.saved === true ? isoNow(now) : null;
  const readLaterAt = readMarkTime(value.readLaterAt);
  if (
    id === "" ||
    title === "" ||
    !isValidDate(publishedAt) ||
    (readerFetchedAt !== "" && !isValidDate(readerFetchedAt)) ||
    isBadMarkTime(favoriteAt) ||
    isBadMarkTime(readLaterAt)
  ) {
    fail(BACKUP_MESSAGES.articleServiceData);
  }
  return {
    id,
    feedId,
    title,
    url,
    publishedAt,
    excerpt: cleanArticleText(requiredText(value, "excerpt", ARTICLE.excerpt)),
    content: cleanArticleText(requiredText(value, "content", ARTICLE.content)),
    imageUrl,
    readerHtml: optionalText(value, "readerHtml", ARTICLE.readerHtml),
    readerTitle: cleanFeedText(optionalText(value, "readerTitle", ARTICLE.readerText)),
    readerByline: cleanFeedText(optionalText(value, "readerByline", ARTICLE.readerText)),
    readerSiteName: cleanFeedText(optionalText(value, "readerSiteName", ARTICLE.readerText)),
    readerFetchedAt,
    read,
    favoriteAt,
    readLaterAt,
  };
}

function requireUnique(ids: readonly string[], message: string): Set<string> {
  const seen = new Set<string>();
  for (const id of ids) {
    if (id === "" || seen.has(id)) fail(message);
    seen.add(id);
  }
  return seen;
}

/** The UI settings of a backup; unlike the store's, the locale never follows the user's region. */
export function normalizeBackupSettings(value: unknown): UiSettings {
  const raw = isObject(value) ? value : {};
  return normalizeUiSettings({ ...raw, locale: raw.locale === "en" ? "en" : "ru" }, "");
}

export function parseBackupDocument(text: string, now: Date): BackupLibrary {
  if (text.length > BACKUP_LIMITS.text) fail(BACKUP_MESSAGES.tooLarge);
  let document: unknown;
  try {
    document = JSON.parse(text);
  } catch {
    fail(BACKUP_MESSAGES.notJson);
  }
  return readBackupValue(document, now);
}

/** The library of a backup document's parsed JSON value, checked as the text's reader checks it. */
export function readBackupValue(document: unknown, now: Date): BackupLibrary {
  if (!isObject(document) || document.format !== BACKUP_FORMAT || (document.version !== 2 && document.version !== 3)) {
    fail(BACKUP_MESSAGES.unsupported);
  }
  const data = document.data;
  if (!isObject(data) || !Array.isArray(data.folders) || !Array.isArray(data.feeds) || !Array.isArray(data.articles)) {
    fail(BACKUP_MESSAGES.noData);
  }
  const {
    folders: rawFolders,
    feeds: rawFeeds,
    articles: rawArticles,
  } = data as Raw & Record<"folders" | "feeds" | "articles", unknown[]>;
  if (
    rawFolders.length > BACKUP_LIMITS.folders ||
    rawFeeds.length > BACKUP_LIMITS.feeds ||
    rawArticles.length > BACKUP_LIMITS.articles
  ) {
    fail(BACKUP_MESSAGES.tooManyRecords);
  }

  const folders = rawFolders.map(readFolder);
  const folderIds = requireUnique(
    folders.map((folder) => folder.id),
    BACKUP_MESSAGES.duplicateFolderIds,
  );
  const names = new Set<string>();
  for (const folder of folders) {
    const key = folder.name.toLocaleLowerCase("ru-RU");
    if (names.has(key)) fail(BACKUP_MESSAGES.sameFolderNames);
    names.add(key);
  }

  const feeds = rawFeeds.map((feed) => readFeed(feed, folderIds));
  const feedIds = requireUnique(
    feeds.map((feed) => feed.id),
    BACKUP_MESSAGES.duplicateFeedIds,
  );

  const articles = rawArticles.map((article) => readArticle(article, feedIds, now));
  requireUnique(
    articles.map((article) => article.id),
    BACKUP_MESSAGES.duplicateArticleIds,
  );

  const settings = isObject(data.settings) ? data.settings : {};
  const theme: Theme = settings.theme === "dark" ? "dark" : "light";
  return {
    folders: renumberFolders(sortFolders(folders)),
    feeds,
    articles,
    theme,
    ui: normalizeBackupSettings(settings.ui),
  };
}
