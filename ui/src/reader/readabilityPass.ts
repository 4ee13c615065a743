// Mozilla Readability over a page's markup, in a document of Readability's own small DOM
// (JSDOMParser, the one Firefox's reader view runs in its worker). This module touches no browser
// DOM, so it runs where the page's thread is not held: in the reader worker.
//
// The small DOM has no named properties: a form's controls never stand in for the form's own
// properties (`parentNode`, `children`, ...), and an element named after a property of the
// document never replaces it. Readability walks the tree through exactly those properties, and in
// a browser's document a form holding `<input name=parentNode>` sends its upward walk round the
// form and the input for ever.
//
// The markup must be well formed, as the page's XML serialisation is: JSDOMParser reads closing
// tags and quoted attributes literally and does not repair markup the way an HTML parser does.

import { Readability } from "@mozilla/readability";
import JSDOMParser from "@mozilla/readability/JSDOMParser";

/** What Readability found on a page: its text fields, white space as it came. */
export interface FoundArticle {
  readonly content: string;
  readonly title: string;
  readonly byline: string;
  readonly siteName: string;
  readonly excerpt: string;
}

const text = (value: string | null | undefined) => value ?? "";

/** Readability's article in the page's well-formed markup, or null when it found none. */
export function findArticle(markup: string, url: string): FoundArticle | null {
  const page = new JSDOMParser().parse(markup, url);
  const article = new Readability(page, { charThreshold: 160, keepClasses: false }).parse();
  if (!article || !article.content) return null;
  return {
    content: article.content,
    title: text(article.title),
    byline: text(article.byline),
    siteName: text(article.siteName),
    excerpt: text(article.excerpt),
  };
}
