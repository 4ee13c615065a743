// Subscription lists as OPML 2.0: the export writes the subscribed feeds grouped by folder, the
// import reads any OPML list and takes every outline with a usable feed address. Articles, marks
// and settings never travel this way.

import { cleanFeedText } from "../library/textCleanup";
import type { Feed, Folder, Locale } from "../library/records";
import { firstCodePoints, isPublicWebUrl, normalizedUrl } from "./publicWebUrl";
import { SaxesParser } from "saxes";
import type { SaxesAttributeNS, SaxesTagNS } from "saxes";

export const OPML_LIMITS = {
  text: 16_777_216,
  outlines: 50_000,
  depth: 40,
  feeds: 10_000,
} as const;

export const OPML_MESSAGES = {
  tooLarge: "OPML-файл слишком велик и не может быть открыт.",
  invalid: "Выбранный файл не является корректным OPML.",
  noBody: "В OPML отсутствует список подписок.",
  tooDeep: "Структура OPML слишком велика или имеет слишком глубокую вложенность.",
  tooManyFeeds: "OPML содержит больше 10 000 RSS-подписок.",
  noFeeds: "В OPML не найдено RSS-подписок с адресами HTTP или HTTPS.",
  entities: "OPML-файл объявляет сущности XML (<!ENTITY>); списки подписок в них не нуждаются, и KAVRI такой файл не открывает.",
} as const;

// No subscription list needs an entity of its own, and their expansion (a few lines that grow to
// gigabytes, or a quadratic chain) would hold the page for minutes inside the XML parser, where
// nothing can stop it. A declaration anywhere in the text refuses the file before it is parsed.
const ENTITY_DECLARATION = /<!ENTITY/i;

// Elements open at once. No list nests this deep (its outlines stop at 40), and the engine the
// program shows its page in refuses a document nested deeper than 256 as not well-formed; the
// parser's stack of open elements stays small for a hostile file of 16 MiB of opening tags.
const NESTING_LIMIT = 256;

export class OpmlFormatError extends Error {}

export interface OpmlEntry {
  readonly name: string;
  readonly url: string;
  readonly siteUrl: string;
  /** The folder path, " / " between the names; empty for none. */
  readonly folder: string;
}

// Characters XML 1.0 allows: TAB, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD and U+10000 up. Any
// other (control characters, lone surrogates, U+FFFE and U+FFFF) would make the file unreadable
// to every XML parser, our own import included, so they are left out of what is written.
const XML_FORBIDDEN = /[^\u0009\u000a\u000d\u0020-\ud7ff\ue000-\ufffd\u{10000}-\u{10ffff}]/gu;

export function escapeAttribute(value: string): string {
  return value
    .replace(XML_FORBIDDEN, "")
    .replace(/&/g, "&amp;")
    .replace(/"/g, "&quot;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;");
}

function feedOutline(feed: Feed, indent: string): string {
  const name = escapeAttribute(feed.name);
  return `${indent}<outline type="rss" text="${name}" title="${name}" xmlUrl="${escapeAttribute(feed.url)}" htmlUrl="${escapeAttribute(feed.siteUrl)}" />`;
}

export function buildOpmlDocument(feeds: readonly Feed[], folders: readonly Folder[], locale: Locale, now: Date): string {
  const folderNames = new Map(folders.map((folder) => [folder.id, folder.name]));
  const loose: Feed[] = [];
  const grouped = new Map<string, Feed[]>();
  for (const feed of feeds) {
    if (!feed.subscribed) continue;
    const name = feed.folderId === "" ? undefined : folderNames.get(feed.folderId);
    if (name === undefined) {
      loose.push(feed);
    } else {
      const group = grouped.get(name);
      if (group) group.push(feed);
      else grouped.set(name, [feed]);
    }
  }
  const title = locale === "en" ? "KAVRI subscriptions" : "Подписки KAVRI";
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<opml version="2.0">',
    "  <head>",
    `    <title>${title}</title>`,
    `    <dateCreated>${now.toUTCString()}</dateCreated>`,
    "  </head>",
    "  <body>",
    ...loose.map((feed) => feedOutline(feed, "    ")),
  ];
  const names = [...grouped.keys()].sort((a, b) => a.localeCompare(b, "ru"));
  for (const name of names) {
    const escaped = escapeAttribute(name);
    lines.push(`    <outline text="${escaped}" title="${escaped}">`);
    for (const feed of grouped.get(name)!) lines.push(feedOutline(feed, "      "));
    lines.push("    </outline>");
  }
  lines.push("  </body>", "</opml>");
  return lines.join("\n") + "\n";
}

export function opmlFileName(now: Date): string {
  return `kavri-subscriptions-${now.toISOString().slice(0, 10)}.opml`;
}

function fail(message: string): never {
  throw new OpmlFormatError(message);
}

function labelOf(attributes: Readonly<Record<string, SaxesAttributeNS>>): string {
  const title = attributes["title"]?.value;
  const label = title !== undefined && title !== "" ? title : (attributes["text"]?.value ?? "");
  return firstCodePoints(cleanFeedText(label.trim()), 500);
}

/** What an open element is to the walk: the list's body, a folder whose outlines are visited, or neither. */
type Opened =
  | { readonly kind: "body"; readonly depth: 0; readonly folders: readonly string[] }
  | { readonly kind: "folder"; readonly depth: number; readonly folders: readonly string[] }
  | { readonly kind: "other" };

const OTHER: Opened = { kind: "other" };
const PARSE_FAILED = new OpmlFormatError(OPML_MESSAGES.invalid);

// The document is read by saxes, a well-kept streaming XML parser (pure script, no DOM, so it runs
// in a worker), and walked as it is read: the outlines are visited depth first in document order,
// the walk's first failure is kept, and the rest is still read, so that a text that is not XML
// fails as not XML however many outlines come first. No tree is built: the largest list costs
// the parser's own stack of open elements, which is bounded by the nesting limit below.
export function parseOpmlDocument(text: string): OpmlEntry[] {
  if (text.length > OPML_LIMITS.text) fail(OPML_MESSAGES.tooLarge);
  if (ENTITY_DECLARATION.test(text)) fail(OPML_MESSAGES.entities);

  const entries: OpmlEntry[] = [];
  const taken = new Set<string>();
  const open: Opened[] = [];
  let rootSeen = false;
  let bodySeen = false;
  let visited = 0;
  let walkFailure: string | null = null;

  const visit = (tag: SaxesTagNS, parent: Opened): Opened => {
    if (parent.kind === "other" || walkFailure !== null || tag.local.toLowerCase() !== "outline") return OTHER;
    const depth = parent.depth + 1;
    visited += 1;
    if (visited > OPML_LIMITS.outlines || depth > OPML_LIMITS.depth) {
      walkFailure = OPML_MESSAGES.tooDeep;
      return OTHER;
    }
    const label = labelOf(tag.attributes);
    const address = (tag.attributes["xmlUrl"]?.value ?? "").trim();
    if (address === "") {
      return { kind: "folder", depth, folders: label === "" ? parent.folders : [...parent.folders, firstCodePoints(label, 120)] };
    }
    const url = isPublicWebUrl(address) ? normalizedUrl(address) : null;
    if (url === null || taken.has(url)) return OTHER;
    taken.add(url);
    const site = (tag.attributes["htmlUrl"]?.value ?? "").trim();
    entries.push({
      name: label !== "" ? label : new URL(url).hostname,
      url,
      siteUrl: (isPublicWebUrl(site) ? normalizedUrl(site) : null) ?? url,
      folder: firstCodePoints(parent.folders.join(" / "), 120),
    });
    if (entries.length > OPML_LIMITS.feeds) walkFailure = OPML_MESSAGES.tooManyFeeds;
    // The children of a feed are not visited.
    return OTHER;
  };

  const parser = new SaxesParser({ xmlns: true, position: false });
  let nestingFailure = false;
  parser.on("error", () => {
    throw PARSE_FAILED;
  });
  parser.on("opentag", (tag) => {
    if (!rootSeen) {
      rootSeen = true;
      if (tag.name.toLowerCase() !== "opml") throw PARSE_FAILED;
    }
    if (open.length >= NESTING_LIMIT) {
      nestingFailure = true;
      throw PARSE_FAILED;
    }
    let opened: Opened;
    if (!bodySeen && tag.name === "body") {
      bodySeen = true;
      opened = { kind: "body", depth: 0, folders: [] };
    } else {
      opened = visit(tag, open.at(-1) ?? OTHER);
    }
    open.push(opened);
  });
  parser.on("closetag", () => {
    open.pop();
  });
  try {
    parser.write(text).close();
  } catch (error) {
    if (error !== PARSE_FAILED) throw error;
    fail(nestingFailure ? OPML_MESSAGES.tooDeep : OPML_MESSAGES.invalid);
  }
  if (!rootSeen) fail(OPML_MESSAGES.invalid);
  if (!bodySeen) fail(OPML_MESSAGES.noBody);
  if (walkFailure !== null) fail(walkFailure);
  if (entries.length === 0) fail(OPML_MESSAGES.noFeeds);
  return entries;
}
