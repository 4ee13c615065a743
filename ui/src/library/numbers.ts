// The page's number conversion: a numeric text counts as its number, null as 0, absent as NaN.
export function toNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "symbol" || typeof value === "bigint") return Number.NaN;
  if (value !== null && typeof value === "object") return Number.NaN;
  return Number(value);
}

/** Rounds half up (towards +infinity), as Math.round does, then clamps. */
export function roundClamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, Math.round(value)));
}

/** Rounds to one decimal, half up, without the binary noise of `x * 10 / 10` (0.9, not 0.8999). */
export function roundToTenth(value: number): number {
  // 1.15 * 10 is 11.499999999999998 in binary; trimming to 12 significant digits restores 11.5.
  return Math.round(Number((value * 10).toPrecision(12))) / 10;
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}
