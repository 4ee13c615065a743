// 32-bit FNV-1a in base 36: story ids and article fingerprints. Our own few lines rather than a
// library because the exact form matters (one UTF-16 unit per character, lower-case base 36).

export const FNV_OFFSET = 2166136261;
const FNV_PRIME = 16777619;

/** Folds one 16-bit unit into a running hash, modulo 2^32. */
export function fnvFold(hash: number, unit: number): number {
  return Math.imul(hash ^ unit, FNV_PRIME) >>> 0;
}

/**
 * The hash of a text, one step per character: a character outside the basic plane counts by its
 * first UTF-16 unit only, so its second unit is passed over.
 */
export function fnv1aBase36(text: string): string {
  let hash = FNV_OFFSET;
  for (let index = 0; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    hash = fnvFold(hash, unit);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(index + 1);
      if (next >= 0xdc00 && next <= 0xdfff) index += 1;
    }
  }
  return hash.toString(36);
}
