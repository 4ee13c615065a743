// The page's own address rule for what backups and OPML lists bring in. It resolves nothing: it
// refuses what is plainly local or private by its text, the rest the host checks again on fetch.

const URL_LIMIT = 8000;
const LOCAL_SUFFIXES = [".localhost", ".local", ".internal"];

function isBlockedDottedQuad(host: string): boolean {
  const parts = host.split(".");
  if (parts.length !== 4 || !parts.every((part) => /^\d+$/.test(part))) return false;
  const numbers = parts.map((part) => Number.parseInt(part, 10));
  if (numbers.some((number) => number > 255)) return false;
  const [first, second] = numbers as [number, number, number, number];
  if (first === 0 || first === 10 || first === 127 || first >= 224) return true;
  if (first === 100 && second >= 64 && second <= 127) return true;
  if (first === 169 && second === 254) return true;
  if (first === 172 && second >= 16 && second <= 31) return true;
  return first === 192 && second === 168;
}

function isBlockedIpv6(host: string): boolean {
  if (host === "::1" || host === "::") return true;
  return /^fe[89ab][0-9a-f]:/i.test(host) || /^f[cd][0-9a-f]{0,2}:/i.test(host);
}

export function isPublicWebUrl(text: unknown): boolean {
  if (typeof text !== "string" || text === "" || text.length > URL_LIMIT) return false;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return false;
  if (url.username !== "" || url.password !== "") return false;
  let host = url.hostname.toLowerCase();
  if (host.startsWith("[") && host.endsWith("]")) host = host.slice(1, -1);
  if (host.endsWith(".")) host = host.slice(0, -1);
  if (!host.includes(".") || host === "localhost") return false;
  if (LOCAL_SUFFIXES.some((suffix) => host.endsWith(suffix))) return false;
  return !isBlockedDottedQuad(host) && !isBlockedIpv6(host);
}

/** The address as the URL parser writes it back, or null when it does not parse. */
export function normalizedUrl(text: string): string | null {
  try {
    return new URL(text).href;
  } catch {
    return null;
  }
}

/** The first N code points of a text. */
export function firstCodePoints(text: string, count: number): string {
  if (text.length <= count) return text;
  return Array.from(text).slice(0, count).join("");
}
