// Subscription lists as OPML 2.0: the export writes the subscribed feeds grouped by folder, the
// import reads any OPML list and takes every outline with a usable feed address. Articles, marks
// and settings never travel this way.

import { cleanFeedText } from "../library/textCleanup";
import type { Feed, Folder, Locale } from "../library/records";
import { firstCodePoints, isPublicWebUrl, normalizedUrl } from "./publicWebUrl";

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

// Walked by sibling links: a live children collection costs a walk of its own per index in some
// DOM implementations, which a list of 50,000 outlines turns into minutes.
function childOutlines(element: Element): Element[] {
  const outlines: Element[] = [];
  for (let child = element.firstElementChild; child !== null; child = child.nextElementSibling) {
    if (child.localName.toLowerCase() === "outline") outlines.push(child);
  }
  return outlines;
}

function labelOf(outline: Element): string {
  const title = outline.getAttribute("title");
  const label = title !== null && title !== "" ? title : (outline.getAttribute("text") ?? "");
  return firstCodePoints(cleanFeedText(label.trim()), 500);
}

interface Visit {
  readonly outline: Element;
  readonly depth: number;
  readonly folders: readonly string[];
}

export function parseOpmlDocument(text: string): OpmlEntry[] {
  if (text.length > OPML_LIMITS.text) fail(OPML_MESSAGES.tooLarge);
  if (ENTITY_DECLARATION.test(text)) fail(OPML_MESSAGES.entities);
  const document = new DOMParser().parseFromString(text, "application/xml");
  const root = document.documentElement;
  if (document.getElementsByTagName("parsererror").length > 0 || !root || root.nodeName.toLowerCase() !== "opml") {
    fail(OPML_MESSAGES.invalid);
  }
  const body = document.getElementsByTagName("body")[0];
  if (!body) fail(OPML_MESSAGES.noBody);

  const entries: OpmlEntry[] = [];
  const taken = new Set<string>();
  // Depth first in document order: the stack holds the next outline on top.
  const stack: Visit[] = childOutlines(body)
    .reverse()
    .map((outline) => ({ outline, depth: 1, folders: [] }));
  let visited = 0;
  while (stack.length > 0) {
    const { outline, depth, folders } = stack.pop()!;
    visited += 1;
    if (visited > OPML_LIMITS.outlines || depth > OPML_LIMITS.depth) fail(OPML_MESSAGES.tooDeep);
    const label = labelOf(outline);
    const address = (outline.getAttribute("xmlUrl") ?? "").trim();
    if (address !== "") {
      const url = isPublicWebUrl(address) ? normalizedUrl(address) : null;
      if (url === null || taken.has(url)) continue;
      taken.add(url);
      const site = (outline.getAttribute("htmlUrl") ?? "").trim();
      entries.push({
        name: label !== "" ? label : new URL(url).hostname,
        url,
        siteUrl: (isPublicWebUrl(site) ? normalizedUrl(site) : null) ?? url,
        folder: firstCodePoints(folders.join(" / "), 120),
      });
      if (entries.length > OPML_LIMITS.feeds) fail(OPML_MESSAGES.tooManyFeeds);
      continue;
    }
    const inner = label === "" ? folders : [...folders, firstCodePoints(label, 120)];
    const children = childOutlines(outline);
    for (let index = children.length - 1; index >= 0; index -= 1) {
      stack.push({ outline: children[index]!, depth: depth + 1, folders: inner });
    }
  }
  if (entries.length === 0) fail(OPML_MESSAGES.noFeeds);
  return entries;
}
