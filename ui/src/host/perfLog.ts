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

/** The log of one host client: what it timed, newest last. */
export class SlowOperationLog {
  private readonly measurements: Measurement[] = [];

  constructor(private readonly clock: Clock) {}

  entries(): readonly Measurement[] {
    return this.measurements;
  }

  /** Runs the operation and records how long it took, whether it succeeds or fails. */
  async time<T>(name: string, operation: () => Promise<T>): Promise<T> {
    const started = this.clock.elapsed();
    try {
      return await operation();
    } finally {
      this.record(name, started);
    }
  }

  private record(name: string, started: number): void {
    const durationMs = Math.round((this.clock.elapsed() - started) * 10) / 10;
    this.measurements.push({ name, durationMs, at: currentDate(this.clock).toISOString() });
    if (this.measurements.length > LIMIT) this.measurements.splice(0, this.measurements.length - LIMIT);
    // String(12.5) has no trailing zeros; rounding above leaves at most one fractional digit.
    if (durationMs >= SLOW_MS) console.debug(`[kavri:perf] ${name}: ${String(durationMs)} ms`);
  }
}
