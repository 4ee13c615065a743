// The page's own address rule for what backups and OPML lists bring in. It resolves nothing: it
// refuses what is plainly local or private by its text, the rest the host checks again on fetch.

import { STORED_FIELD_LIMITS } from "../library/storedFieldLimits";

const URL_LIMIT = STORED_FIELD_LIMITS.webAddress;
const LOCAL_SUFFIXES = [".localhost", ".local", ".internal"];

function isBlockedIpv4(numbers: readonly number[]): boolean {
  const [first = 0, second = 0] = numbers;
  if (first === 0 || first === 10 || first === 127 || first >= 224) return true;
  if (first === 100 && second >= 64 && second <= 127) return true;
  if (first === 169 && second === 254) return true;
  if (first === 172 && second >= 16 && second <= 31) return true;
  return first === 192 && second === 168;
}

function isBlockedDottedQuad(host: string): boolean {
  const parts = host.split(".");
  if (parts.length !== 4 || !parts.every((part) => /^\d+$/.test(part))) return false;
  const numbers = parts.map((part) => Number.parseInt(part, 10));
  if (numbers.some((number) => number > 255)) return false;
  return isBlockedIpv4(numbers);
}

/** The eight groups of an IPv6 address as the URL parser writes it (hexadecimal, "::" once at most). */
function ipv6Groups(text: string): number[] | null {
  const halves = text.split("::");
  if (halves.length > 2) return null;
  const read = (half: string | undefined) => (half ? half.split(":").map((group) => Number.parseInt(group, 16)) : []);
  const head = read(halves[0]);
  const tail = read(halves[1]);
  const missing = 8 - head.length - tail.length;
  if (
    missing < 0 ||
    (halves.length === 1 && missing !== 0) ||
    [...head, ...tail].some((group) => !(group >= 0 && group <= 0xffff))
  ) {
    return null;
  }
  return [...head, ...Array<number>(missing).fill(0), ...tail];
}

// The host's own rule for address literals: loopback and unspecified, multicast, unique-local,
// link-local, and an IPv4-mapped address of a private network. Any other literal is public, as
// the host fetches it and the library may hold it.
function isBlockedIpv6(text: string): boolean {
  const groups = ipv6Groups(text);
  if (groups === null) return true;
  const [first = 0] = groups;
  const leadingZeros = groups.findIndex((group) => group !== 0);
  if (leadingZeros === -1 || (leadingZeros === 7 && groups[7] === 1)) return true;
  if (first >= 0xff00 || (first & 0xfe00) === 0xfc00 || (first & 0xffc0) === 0xfe80) return true;
  if (leadingZeros === 5 && groups[5] === 0xffff) {
    const [high = 0, low = 0] = groups.slice(6);
    return isBlockedIpv4([high >> 8, high & 0xff, low >> 8, low & 0xff]);
  }
  return false;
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
  const host = url.hostname.toLowerCase();
  if (host.startsWith("[") && host.endsWith("]")) return !isBlockedIpv6(host.slice(1, -1));
  const name = host.endsWith(".") ? host.slice(0, -1) : host;
  if (!name.includes(".") || name === "localhost") return false;
  if (LOCAL_SUFFIXES.some((suffix) => name.endsWith(suffix))) return false;
  return !isBlockedDottedQuad(name);
}

/** The address as the URL parser writes it back, or null when it does not parse. */
export function normalizedUrl(text: string): string | null {
  try {
    return new URL(text).href;
  } catch {
    return null;
  }
}

/**
 * The first N code points of a text (a lone surrogate counts as one). Walked by units up to the
 * cut, so that a title of megabytes costs what the cut keeps, not an array of all its characters.
 */
export function firstCodePoints(text: string, count: number): string {
  if (text.length <= count) return text;
  let end = 0;
  for (let taken = 0; taken < count && end < text.length; taken += 1) {
    const unit = text.charCodeAt(end);
    const next = end + 1 < text.length ? text.charCodeAt(end + 1) : 0;
    end += unit >= 0xd800 && unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff ? 2 : 1;
  }
  return text.slice(0, end);
}
