// What every benchmark's figures share: the median of a side's rounds, and the goal line each run
// ends with, `goal KEY: R (DETAIL)`, R being the reference's figure over ours.

/**
 * The middle value of VALUES (the upper of the two middle ones for an even count). A typed array
 * sorts numbers as numbers, and fast: the block-list reference takes the median of a million
 * matches.
 */
export function median(values) {
  return Float64Array.from(values).sort()[Math.floor(values.length / 2)];
}

/** One goal's line: its key, the ratio with DIGITS decimals, and what it was measured on. */
export function goalLine(key, ratio, detail, digits = 2) {
  return `goal ${key}: ${ratio.toFixed(digits)} (${detail})`;
}
