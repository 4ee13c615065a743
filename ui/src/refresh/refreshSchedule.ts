// When the page refreshes on its own: shortly after start (once), every interval, and when the
// system comes back online or the page becomes visible, but never more often than the interval.

import type { Clock } from "../clock/clock";

export const STARTUP_DELAY_MS = 2500;
export const DEFAULT_MINIMUM_GAP_MS = 600_000;

export interface DueInput {
  readonly feedCount: number;
  readonly hidden: boolean;
  readonly online: boolean;
  readonly now: number;
  readonly lastRunAt: number;
  readonly minimumGapMs?: number;
}

export function refreshDue(input: DueInput): boolean {
  const gap = input.minimumGapMs ?? DEFAULT_MINIMUM_GAP_MS;
  return input.feedCount > 0 && !input.hidden && input.online && input.now - input.lastRunAt >= gap;
}

/** The time of day as the page's clock tells it, and the timers and wake-ups the runs wait on. */
export interface SchedulerEnvironment extends Pick<Clock, "now"> {
  hidden(): boolean;
  online(): boolean;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  /** Listens to the system coming online and to the page's visibility; answers the removal. */
  onWake(online: () => void, visible: () => void): () => void;
}

export interface ScheduleSettings {
  readonly feedCount: number;
  readonly periodic: boolean;
  readonly intervalMinutes: number;
}

export function browserEnvironment(clock: Clock): SchedulerEnvironment {
  return {
    now: () => clock.now(),
    hidden: () => document.visibilityState === "hidden",
    online: () => navigator.onLine !== false,
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
    setInterval: (run, ms) => window.setInterval(run, ms),
    clearInterval: (handle) => window.clearInterval(handle as number),
    onWake: (online, visible) => {
      const onVisibility = () => {
        if (document.visibilityState === "visible") visible();
      };
      window.addEventListener("online", online);
      document.addEventListener("visibilitychange", onVisibility);
      return () => {
        window.removeEventListener("online", online);
        document.removeEventListener("visibilitychange", onVisibility);
      };
    },
  };
}

/**
 * The automatic runs. The page makes one at its start; `begin` takes the start-up choice once the
 * library has loaded, and `configure` is called whenever the subscribed-feed count or the periodic
 * settings change; it removes the previous timers and listeners first.
 */
export class RefreshScheduler {
  private lastRunAt = 0;
  private begun = false;
  private startupDone = false;
  private startupTimer: unknown = null;
  private intervalTimer: unknown = null;
  private removeWake: (() => void) | null = null;
  private settings: ScheduleSettings = { feedCount: 0, periodic: false, intervalMinutes: 30 };

  constructor(
    private readonly environment: SchedulerEnvironment,
    private readonly runAutomatic: () => void,
  ) {}

  /**
   * The start-up choice as it was when the library loaded; later calls change nothing, so a
   * setting changed afterwards counts from the next start.
   */
  begin(refreshOnStartup: boolean): void {
    if (this.begun) return;
    this.begun = true;
    if (!refreshOnStartup) {
      // Without a start-up refresh the first periodic run waits a whole interval.
      this.startupDone = true;
      this.lastRunAt = this.environment.now();
    }
  }

  get lastAutomaticRun(): number {
    return this.lastRunAt;
  }

  private run(gap: number): void {
    const env = this.environment;
    const now = env.now();
    const due = refreshDue({
      feedCount: this.settings.feedCount,
      hidden: env.hidden(),
      online: env.online(),
      now,
      lastRunAt: this.lastRunAt,
      minimumGapMs: gap,
    });
    if (!due) return;
    this.lastRunAt = now;
    this.runAutomatic();
  }

  configure(settings: ScheduleSettings): void {
    this.stop();
    this.settings = settings;
    const env = this.environment;
    const interval = settings.intervalMinutes * 60_000;
    if (!this.startupDone) {
      this.startupTimer = env.setTimeout(() => {
        this.startupTimer = null;
        this.startupDone = true;
        this.run(0);
      }, STARTUP_DELAY_MS);
    }
    if (settings.periodic) {
      this.intervalTimer = env.setInterval(() => this.run(interval), interval);
      this.removeWake = env.onWake(
        () => this.run(interval),
        () => this.run(interval),
      );
    }
  }

  stop(): void {
    const env = this.environment;
    if (this.startupTimer !== null) env.clearTimeout(this.startupTimer);
    if (this.intervalTimer !== null) env.clearInterval(this.intervalTimer);
    this.removeWake?.();
    this.startupTimer = null;
    this.intervalTimer = null;
    this.removeWake = null;
  }
}
