// The RSS view's text: the excerpt as a lead unless the content already begins with it, then the
// content's paragraphs. Everything stays plain text.

import type { Article } from "../library/records";

function withoutEllipsis(text: string): string {
  return text.replace(/(…|\.\.\.)$/, "");
}

export interface RssText {
  readonly lead: string;
  readonly paragraphs: readonly string[];
  /** The feed gives only a summary: no content, or content equal to the excerpt. */
  readonly summaryOnly: boolean;
}

export function rssText(article: Pick<Article, "excerpt" | "content">): RssText {
  const excerpt = article.excerpt.trim();
  const content = article.content.trim();
  const hasBody = content !== "" && content !== excerpt;
  const leadRepeated = hasBody && excerpt !== "" && content.startsWith(withoutEllipsis(excerpt).trim());
  return {
    lead: leadRepeated ? "" : excerpt,
    paragraphs: hasBody
      ? content
          .split(/\n{2,}/)
          .map((piece) => piece.trim())
          .filter((piece) => piece !== "")
      : [],
    summaryOnly: !hasBody,
  };
}
