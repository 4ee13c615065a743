// The text measures of a reader copy and of the page it came from: lengths with white space
// collapsed, counted without building the collapsed text, the acceptance bound, and the browser-
// verification walls that are refused before anything is parsed.

const VERIFICATION_PHRASES = [
  "just a moment",
  "checking your browser",
  "verify you are human",
  "performing security verification",
  "enable javascript and cookies to continue",
  "проверяем, что вы человек",
  "проверка безопасности",
];
const VERIFICATION_TEXT_LIMIT = 1600;

/** The text with its white space runs made one blank and its ends trimmed. */
export function collapse(text: string | null | undefined): string {
  return (text ?? "").replace(/\s+/g, " ").trim();
}

/** Whether a UTF-16 code unit is white space as `\s` of a regular expression has it. */
function isWhiteSpace(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/**
 * The length `text` has once its runs of white space are each one blank and its ends trimmed, with
 * every tag (a "<" up to the next ">") read as white space too when `tags` is set. It is counted
 * without building that text (a copy's text and a page run to megabytes) and given up as soon as it
 * is above `limit`.
 */
function collapsedCount(text: string, tags: boolean, limit: number): number {
  let count = 0;
  let sawText = false;
  let pendingSpace = false;
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    if (tags && code === 0x3c) {
      const end = text.indexOf(">", index + 1);
      if (end >= 0) {
        pendingSpace = sawText;
        index = end;
        continue;
      }
    }
    if (isWhiteSpace(code)) {
      pendingSpace = sawText;
      continue;
    }
    count += pendingSpace ? 2 : 1;
    pendingSpace = false;
    sawText = true;
    if (count > limit) break;
  }
  return count;
}

/** The length of `text` with its white space collapsed and its ends trimmed. */
export function collapsedLength(text: string | null | undefined): number {
  return collapsedCount(text ?? "", false, Number.POSITIVE_INFINITY);
}

/**
 * Whether the page's text (tags blanked, white space collapsed, trimmed) is longer than the
 * limit: a real article page passes the limit within its first few kilobytes, so a page of
 * megabytes is not copied and lower-cased whole only to be refused.
 */
function textLongerThan(html: string, limit: number): boolean {
  return collapsedCount(html, true, limit) > limit;
}

export function isBrowserVerificationPage(html: string): boolean {
  if (textLongerThan(html, VERIFICATION_TEXT_LIMIT)) return false;
  const text = html
    .replace(/<[^>]*>/g, " ")
    .replace(/\s+/g, " ")
    .trim()
    .toLocaleLowerCase();
  if (text.length > VERIFICATION_TEXT_LIMIT) return false;
  return VERIFICATION_PHRASES.some((phrase) => text.includes(phrase));
}

export function minimumReaderTextLength(feedTextLength: number): number {
  return Math.min(500, Math.max(180, Math.floor(feedTextLength * 0.35)));
}

/** The feed's own text of an article as the acceptance test measures it. */
export function feedTextOf(excerpt: string, content: string): string {
  return `${excerpt}\n\n${content}`;
}
