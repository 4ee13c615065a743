// When the automatic refresh runs: the rule of a due run, and the scheduler's start-up run,
// periodic runs and page visibility over a clock and timers the tests move by hand.
import { RefreshScheduler, refreshDue } from "./refreshSchedule";
import type { SchedulerEnvironment } from "./refreshSchedule";

test.each([
  ["due", { feedCount: 1, hidden: false, online: true, now: 600_000, lastRunAt: 0 }, true],
  ["no feeds", { feedCount: 0, hidden: false, online: true, now: 600_000, lastRunAt: 0 }, false],
  ["hidden", { feedCount: 1, hidden: true, online: true, now: 600_000, lastRunAt: 0 }, false],
  ["offline", { feedCount: 1, hidden: false, online: false, now: 600_000, lastRunAt: 0 }, false],
  ["one millisecond short of the default gap", { feedCount: 1, hidden: false, online: true, now: 599_999, lastRunAt: 0 }, false],
  ["a zero gap", { feedCount: 1, hidden: false, online: true, now: 5, lastRunAt: 5, minimumGapMs: 0 }, true],
  ["a given gap", { feedCount: 3, hidden: false, online: true, now: 1_800_000, lastRunAt: 1, minimumGapMs: 1_800_000 }, false],
])("refreshDue: %s", (_name, input, expected) => {
  expect(refreshDue(input)).toBe(expected);
});

describe("scheduler", () => {
  /** A clock and timers the test moves by hand. */
  function fakeEnvironment(start = 1_000_000) {
    let now = start;
    let nextId = 1;
    const timers = new Map<number, { at: number; every: number | null; run: () => void }>();
    const wake = { online: [] as Array<() => void>, visible: [] as Array<() => void> };
    const env: SchedulerEnvironment & {
      advance(ms: number): void;
      hiddenFlag: boolean;
      timers: typeof timers;
      wake: typeof wake;
    } = {
      hiddenFlag: false,
      timers,
      wake,
      now: () => now,
      hidden: () => env.hiddenFlag,
      online: () => true,
      setTimeout: (run, ms) => (timers.set(nextId, { at: now + ms, every: null, run }), nextId++),
      clearTimeout: (id) => void timers.delete(id as number),
      setInterval: (run, ms) => (timers.set(nextId, { at: now + ms, every: ms, run }), nextId++),
      clearInterval: (id) => void timers.delete(id as number),
      onWake: (online, visible) => {
        wake.online.push(online);
        wake.visible.push(visible);
        return () => {
          wake.online.splice(wake.online.indexOf(online), 1);
          wake.visible.splice(wake.visible.indexOf(visible), 1);
        };
      },
      advance(ms) {
        const end = now + ms;
        for (;;) {
          const due = [...timers.entries()].filter(([, timer]) => timer.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
          if (!due) break;
          const [id, timer] = due;
          now = timer.at;
          if (timer.every === null) timers.delete(id);
          else timer.at += timer.every;
          timer.run();
        }
        now = end;
      },
    };
    return env;
  }
  const settings = { feedCount: 2, periodic: true, intervalMinutes: 30 };
  /** A scheduler whose library has loaded with the start-up choice REFRESH_ON_STARTUP. */
  function startedScheduler(env: ReturnType<typeof fakeEnvironment>, runs: number[], refreshOnStartup: boolean) {
    const scheduler = new RefreshScheduler(env, () => runs.push(env.now()));
    scheduler.begin(refreshOnStartup);
    return scheduler;
  }
  const minutes = (count: number) => count * 60_000;

  test("start-up refresh on: a run at 2.5 s, none at the first tick, one at the second", () => {
    const env = fakeEnvironment();
    const runs: number[] = [];
    const scheduler = startedScheduler(env, runs, true);
    scheduler.configure(settings);
    env.advance(2499);
    expect(runs).toEqual([]);
    env.advance(1);
    expect(runs).toEqual([1_002_500]);
    env.advance(minutes(30) - 2500);
    expect(runs).toHaveLength(1);
    env.advance(minutes(30));
    expect(runs).toEqual([1_002_500, 1_000_000 + minutes(60)]);
  });

  test("start-up refresh off: the first automatic run comes a whole interval after the load", () => {
    const env = fakeEnvironment();
    const runs: number[] = [];
    startedScheduler(env, runs, false).configure(settings);
    env.advance(minutes(30) - 1);
    expect(runs).toEqual([]);
    env.advance(1);
    expect(runs).toEqual([1_000_000 + minutes(30)]);
  });

  test("the start-up choice is the one the library loaded with: a later choice waits for the next start", () => {
    const env = fakeEnvironment();
    const runs: number[] = [];
    const scheduler = startedScheduler(env, runs, true);
    scheduler.begin(false);
    scheduler.configure(settings);
    env.advance(2500);
    expect(runs).toEqual([1_002_500]);
  });

  test("hidden at the start-up run: nothing then, and the page becoming visible runs it at once", () => {
    // A real clock: the last automatic run, 0, lies far back.
    const env = fakeEnvironment(1_700_000_000_000);
    env.hiddenFlag = true;
    const runs: number[] = [];
    startedScheduler(env, runs, true).configure(settings);
    env.advance(5000);
    expect(runs).toEqual([]);
    env.hiddenFlag = false;
    env.wake.visible.forEach((visible) => visible());
    expect(runs).toEqual([1_700_000_005_000]);
  });

  test("set up again: old timers and listeners go; a set-up before 2.5 s restarts the start-up wait", () => {
    const env = fakeEnvironment();
    const runs: number[] = [];
    const scheduler = startedScheduler(env, runs, true);
    scheduler.configure(settings);
    env.advance(2000);
    scheduler.configure({ ...settings, intervalMinutes: 15 });
    expect(env.timers.size).toBe(2);
    expect(env.wake.online).toHaveLength(1);
    env.advance(2499);
    expect(runs).toEqual([]);
    env.advance(1);
    expect(runs).toEqual([1_004_500]);
    scheduler.configure({ ...settings, periodic: false });
    expect(env.timers.size).toBe(0);
    expect(env.wake.online).toHaveLength(0);
  });

  test("periodic off: the start-up run still happens, and nothing after it", () => {
    const env = fakeEnvironment();
    const runs: number[] = [];
    startedScheduler(env, runs, true).configure({ ...settings, periodic: false });
    env.advance(minutes(600));
    expect(runs).toEqual([1_002_500]);
  });
});
