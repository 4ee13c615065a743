// The slow-operation log: the 80 newest timings of the start-up load, feed fetches and article
// page fetches; anything of 120 ms or more is also written to the console.

import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export interface Measurement {
  readonly name: string;
  readonly durationMs: number;
  readonly at: string;
}

const LIMIT = 80;
const SLOW_MS = 120;
const measurements: Measurement[] = [];

export function slowOperationLog(): readonly Measurement[] {
  return measurements;
}

export function clearSlowOperationLog(): void {
  measurements.length = 0;
}

function record(name: string, started: number, clock: Clock): void {
  const durationMs = Math.round((clock.elapsed() - started) * 10) / 10;
  measurements.push({ name, durationMs, at: currentDate(clock).toISOString() });
  if (measurements.length > LIMIT) measurements.splice(0, measurements.length - LIMIT);
  // String(12.5) has no trailing zeros; rounding above leaves at most one fractional digit.
  if (durationMs >= SLOW_MS) console.debug(`[kavri:perf] ${name}: ${String(durationMs)} ms`);
}

/** Runs the operation and records how long it took, whether it succeeds or fails. */
export async function timeOperation<T>(name: string, operation: () => Promise<T>, clock: Clock): Promise<T> {
  const started = clock.elapsed();
  try {
    return await operation();
  } finally {
    record(name, started, clock);
  }
}
