// Clean-up of feed texts. Feeds send anything (double-encoded markup, megabytes of white space),
// so every step is a forward scan or a regular expression without nested quantifiers: the work
// stays linear in the text's length whatever it holds.

const NAMED_REFERENCES: Readonly<Record<string, string>> = {
  amp: "&",
  apos: "'",
  gt: ">",
  lt: "<",
  quot: '"',
  nbsp: " ",
  laquo: "«",
  raquo: "»",
  ndash: "–",
  mdash: "—",
};

function unwrapCdata(text: string): string {
  const open = "<![CDATA[";
  const close = "]]>";
  let result = "";
  let from = 0;
  for (;;) {
    const start = text.indexOf(open, from);
    if (start < 0) break;
    const end = text.indexOf(close, start + open.length);
    if (end < 0) break;
    result += text.slice(from, start) + text.slice(start + open.length, end);
    from = end + close.length;
  }
  return from === 0 ? text : result + text.slice(from);
}

function decodeNumericReferences(text: string): string {
  return text.replace(/&#(?:([0-9]+)|[xX]([0-9a-fA-F]+));/g, (whole, decimal?: string, hex?: string) => {
    const code = decimal !== undefined ? Number.parseInt(decimal, 10) : Number.parseInt(hex ?? "", 16);
    return Number.isFinite(code) && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

function decodeNamedReferences(text: string): string {
  return text.replace(/&([A-Za-z]+);/g, (whole, name: string) => NAMED_REFERENCES[name.toLowerCase()] ?? whole);
}

/** Replaces `<script`…`</script>` and `<style`…`</style>` blocks (shortest, any case) by a space. */
function removeScriptAndStyleBlocks(text: string): string {
  const opener = /<(script|style)/gi;
  const closers: Record<string, RegExp> = { script: /<\/script>/gi, style: /<\/style>/gi };
  const exhausted = new Set<string>();
  let result = "";
  let from = 0;
  opener.lastIndex = 0;
  for (;;) {
    const open = opener.exec(text);
    if (!open) break;
    const kind = (open[1] ?? "").toLowerCase();
    if (exhausted.has(kind)) continue;
    const closer = closers[kind]!;
    closer.lastIndex = open.index + open[0].length;
    const close = closer.exec(text);
    if (!close) {
      // No closing tag after this one means none after any later opener of the same kind either.
      exhausted.add(kind);
      if (exhausted.size === 2) break;
      continue;
    }
    result += text.slice(from, open.index) + " ";
    from = close.index + close[0].length;
    opener.lastIndex = from;
  }
  return from === 0 ? text : result + text.slice(from);
}

/** Replaces every `<`, one or more characters other than `>`, `>` by a space. */
function removeTags(text: string): string {
  let result = "";
  let from = 0;
  let at = text.indexOf("<");
  while (at >= 0) {
    const end = text.indexOf(">", at + 1);
    if (end < 0) break;
    if (end === at + 1) {
      at = text.indexOf("<", at + 1);
      continue;
    }
    // The tag runs to the first ">" after it; a "<" inside belongs to the same tag.
    result += text.slice(from, at) + " ";
    from = end + 1;
    at = text.indexOf("<", from);
  }
  return from === 0 ? text : result + text.slice(from);
}

function cleanPass(text: string): string {
  let result = unwrapCdata(text);
  result = decodeNumericReferences(result);
  result = decodeNamedReferences(result);
  result = removeScriptAndStyleBlocks(result);
  result = removeTags(result);
  return result.replace(/\s+/g, " ").trim();
}

// What a pass would change: markup or a reference (both begin with "<" or "&"), white space other
// than a single space between words. A text without any is clean as it is: most texts are, the
// library's own above all (it stores what the page cleaned), and a start-up load of 20,000
// articles spent most of its normalising in passes that changed nothing.
const UNCLEAN_FEED_TEXT = /[<&]|[^\S ]|\s\s|^\s|\s$/;

/** Decodes references, strips markup and collapses white space, in at most three passes. */
export function cleanFeedText(text: unknown): string {
  let current = typeof text === "string" ? text : "";
  if (!UNCLEAN_FEED_TEXT.test(current)) return current;
  for (let pass = 0; pass < 3; pass += 1) {
    const next = cleanPass(current);
    if (next === current) return next;
    current = next;
  }
  return current;
}

// The read-more pattern is anchored at the end of the text; it is matched on the reversed text
// from its start, so that the engine tries one position only. Adjacent quantifiers never share
// characters, so a long run of white space costs linear time.
const WS = "\\s";
const LEADING_MARK = "[»›→↗….:;—–\\-]";
const TRAILING_MARKS = "[»›→↗….:;—–\\-!?]";
const REVERSED_PHRASE = "(?:(?:еелад|ешьлад)\\s+ьтатич|еенбордоп|erom\\s+daer|gnidaer\\s+eunitnoc)";
const REVERSED_READ_MORE = new RegExp(
  `^${WS}*(?:${TRAILING_MARKS}+${WS}*)?${REVERSED_PHRASE}` +
    `(?:${WS}*(?:${LEADING_MARK}${WS}*)?(?:${TRAILING_MARKS}+${WS}*)?${REVERSED_PHRASE})*` +
    `${WS}*(?:${LEADING_MARK}${WS}*)?`,
  "i",
);

function reverse(text: string): string {
  let result = "";
  for (let index = text.length - 1; index >= 0; index -= 1) result += text[index];
  return result;
}

// Every character a read-more tail can hold; the tail is only looked at as far back as these go.
const READ_MORE_CHARACTER = /[\s»›→↗….:;—–\-!?читаьдлешпорбнreadmoctiugn]/i;

// The marks and white space a read-more phrase may be followed by, and the last words of the
// phrases, in lower case: a text whose last word is none of them has no tail to look at.
const READ_MORE_TRAILER = /[\s»›→↗….:;—–\-!?]/;
const READ_MORE_LAST_WORDS = ["далее", "дальше", "подробнее", "more", "reading"];
const LONGEST_LAST_WORD = Math.max(...READ_MORE_LAST_WORDS.map((word) => word.length));

function mayEndInReadMore(text: string): boolean {
  let end = text.length;
  while (end > 0 && READ_MORE_TRAILER.test(text[end - 1]!)) end -= 1;
  const tail = text.slice(Math.max(0, end - LONGEST_LAST_WORD), end).toLowerCase();
  return READ_MORE_LAST_WORDS.some((word) => tail.endsWith(word));
}

function removeTrailingReadMore(text: string): string {
  if (!mayEndInReadMore(text)) return text;
  let start = text.length;
  while (start > 0 && READ_MORE_CHARACTER.test(text[start - 1]!)) start -= 1;
  if (start === text.length) return text;
  const match = REVERSED_READ_MORE.exec(reverse(text.slice(start)));
  return match ? text.slice(0, text.length - match[0].length) : text;
}

/** Removes trailing "read more" phrases with their marks, up to three times. */
export function stripReadMore(text: unknown): string {
  let current = (typeof text === "string" ? text : "").trim();
  for (let round = 0; round < 3; round += 1) {
    const next = removeTrailingReadMore(current).trim();
    if (next === current) break;
    current = next;
  }
  return current;
}

function isBlank(char: string | undefined): boolean {
  return char === " " || char === "\t";
}

/** `stripReadMore`, then spaces around line breaks dropped and three or more breaks made two. */
export function cleanArticleText(text: unknown): string {
  const stripped = stripReadMore(text);
  // A single line has no line breaks to tidy.
  if (!stripped.includes("\n")) return stripped;
  const lines = stripped.split("\n");
  const last = lines.length - 1;
  const trimmed = lines.map((line, index) => {
    let start = 0;
    let end = line.length;
    if (index > 0) while (start < end && isBlank(line[start])) start += 1;
    if (index < last) while (end > start && isBlank(line[end - 1])) end -= 1;
    return line.slice(start, end);
  });
  return trimmed
    .join("\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

/** Whether the content begins with the excerpt, so the feed view need not show it twice. */
export function excerptStartsContent(excerpt: unknown, content: unknown): boolean {
  let lead = cleanFeedText(excerpt);
  if (lead.endsWith("…")) lead = lead.slice(0, -1);
  else if (lead.endsWith("...")) lead = lead.slice(0, -3);
  lead = lead.trim();
  return lead !== "" && cleanFeedText(content).startsWith(lead);
}
