// Test support: a clock that shows the time it is given until it is moved. Moving it moves the time
// of day and the steady count together, as the time passing would.
import type { Clock } from "./clock";

export class FakeClock implements Clock {
  private time: number;
  private steady = 0;

  constructor(start: Date | number = 0) {
    this.time = typeof start === "number" ? start : start.getTime();
  }

  now(): number {
    return this.time;
  }

  elapsed(): number {
    return this.steady;
  }

  /** Sets the time of day; the steady count moves on by as much when the time goes forward. */
  set(time: Date | number): void {
    const next = typeof time === "number" ? time : time.getTime();
    if (next > this.time) this.steady += next - this.time;
    this.time = next;
  }

  advance(milliseconds: number): void {
    this.time += milliseconds;
    this.steady += milliseconds;
  }
}
