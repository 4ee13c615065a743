// The time, read through this one seam wherever the page's logic depends on it (update times, the
// day a list calls "today", backup names, refresh gaps, the bounds of long work), so that tests set
// it instead of waiting for it. appRuntime owns the one SystemClock and hands it over; tests pass a
// FakeClock (clock/fakeClock.ts). Timers still run on the page's own timer functions: only the
// reading of the time goes through here.

export interface Clock {
  /** The time of day: milliseconds since 1970 (UTC), as `Date.now()`. */
  now(): number;
  /** A steady count of milliseconds that never goes back, for how long work has taken. */
  elapsed(): number;
}

export class SystemClock implements Clock {
  now(): number {
    return Date.now();
  }

  elapsed(): number {
    return performance.now();
  }
}

/** The clock's time of day as a date. */
export function currentDate(clock: Clock): Date {
  return new Date(clock.now());
}
