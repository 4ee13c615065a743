// @vitest-environment jsdom
// DOMPurify's own XSS and DOM-clobbering payloads, each put into an article page and run through
// the reader pipeline as the program runs it (page steps here, Readability behind the worker
// exchange), with a browser's named properties on every parsed document. Each ends in a copy or in
// one of the reader's own errors, and no copy, nor the tree the reader view shows, holds anything
// that could run: only the allowed elements and attributes, and only web addresses.

import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { ALLOWED_ATTRIBUTES, ALLOWED_TAGS, PIPELINE_ERRORS, SOURCE_ATTRIBUTE, sanitizeReaderTree } from "./readerPipeline";
import { readerExtractor } from "./readerExtractor";
import { readerWorkerHere } from "./testReaderWorker";
import { installNamedProperties } from "./testNamedProperties";

interface Vector {
  readonly id: string;
  readonly title: string;
  readonly html: string;
}

const vectors = JSON.parse(readFileSync(resolve(__dirname, "../../../testdata/dompurify/vectors.json"), "utf8")) as Vector[];

const extract = readerExtractor({ startWorker: readerWorkerHere });
const paragraph = (topic: string) =>
  `<p>${`The ${topic} of the harbour was written down by the keepers, one season after another, and read aloud. `.repeat(4)}</p>`;
const articlePage = (payload: string) =>
  `<!doctype html><html><head><title>Vector page</title></head><body><article><h1>Vector page</h1>` +
  `${paragraph("history")}<div>${payload}</div>${paragraph("weather")}${paragraph("boats")}</article></body></html>`;

const KEPT_ATTRIBUTES = new Set<string>([...ALLOWED_ATTRIBUTES, "target", "rel", "loading", "decoding", "referrerpolicy"]);
const KEPT_TAGS = new Set<string>(ALLOWED_TAGS);
const WEB_ADDRESS = /^https?:\/\//;

/** Everything in the tree that could run, load or style: an empty list for a clean copy. */
function scriptable(root: Element): string[] {
  const found: string[] = [];
  for (const element of Array.from(root.querySelectorAll("*"))) {
    if (!KEPT_TAGS.has(element.localName) || element.namespaceURI !== "http://www.w3.org/1999/xhtml")
      found.push(`<${element.localName}>`);
    for (const { name, value } of Array.from(element.attributes)) {
      if (!KEPT_ATTRIBUTES.has(name) || name === "src") found.push(`${element.localName}[${name}]`);
      if ((name === "href" || name === SOURCE_ATTRIBUTE) && !WEB_ADDRESS.test(value)) found.push(`${name}=${value}`);
    }
  }
  return found;
}

const dialogs = ["alert", "confirm", "prompt"] as const;
let uninstall: () => void = () => undefined;
beforeEach(() => {
  uninstall = installNamedProperties();
  for (const name of dialogs) vi.spyOn(window, name).mockImplementation(() => undefined as never);
});
afterEach(() => {
  uninstall();
  for (const name of dialogs) expect(window[name]).not.toHaveBeenCalled();
  vi.restoreAllMocks();
});

const READER_ERRORS: readonly string[] = Object.values(PIPELINE_ERRORS);

test.each(vectors.map((vector) => [vector.id, vector.title, vector.html] as const))("%s %s", async (_id, _title, payload) => {
  const base = "https://vectors.example/page";
  let copy;
  try {
    copy = await extract(articlePage(payload), base, "", new Date("2026-06-01T00:00:00Z"));
  } catch (error) {
    expect(READER_ERRORS).toContain((error as Error).message);
    return;
  }
  const stored = document.implementation.createHTMLDocument("").createElement("main");
  stored.innerHTML = copy.html;
  expect(scriptable(stored)).toEqual([]);
  expect(scriptable(sanitizeReaderTree(copy.html, base, { sourceFallback: true }))).toEqual([]);
});
