// Feed and article addresses compared as the same: a fragment does not make another address.

/** An address without its fragment; one that does not parse is compared as its trimmed text. */
export function normalizeFeedAddress(address: string): string {
  try {
    const parsed = new URL(address.trim());
    parsed.hash = "";
    return parsed.href;
  } catch {
    return address.trim();
  }
}
