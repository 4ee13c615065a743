import { calendarCells, dateFilterLabel, dateFilterMatches } from "./dateFilter";
import type { DateFilter } from "./dateFilter";
import { localDateKey } from "./dateKey";

// Each case is local wall-clock time in the zone under test, so the same table checks that the
// boundaries follow the local calendar, not UTC. New York crosses a clock change inside the week.
const ZONES = ["Europe/Moscow", "America/New_York"] as const;

function local(year: number, month: number, day: number, hour = 0, minute = 0): string {
  return new Date(year, month - 1, day, hour, minute).toISOString();
}

const previousZone = process.env.TZ;
afterAll(() => {
  process.env.TZ = previousZone;
});

describe.each(ZONES)("date filter boundaries in %s", (zone) => {
  beforeAll(() => {
    process.env.TZ = zone;
  });

  // "Now" is 10 March 2026 at 09:30; in New York the clocks went forward on 8 March.
  const now = () => new Date(2026, 2, 10, 9, 30);
  const cases: Array<[string, DateFilter, () => string, boolean]> = [
    ["any matches an unparsable time", { mode: "any" }, () => "not a time", true],
    ["today at 00:00", { mode: "today" }, () => local(2026, 3, 10, 0, 0), true],
    ["today excludes yesterday 23:59", { mode: "today" }, () => local(2026, 3, 9, 23, 59), false],
    ["today includes 23:59 later today", { mode: "today" }, () => local(2026, 3, 10, 23, 59), true],
    ["yesterday at 00:00", { mode: "yesterday" }, () => local(2026, 3, 9, 0, 0), true],
    ["yesterday at 23:59", { mode: "yesterday" }, () => local(2026, 3, 9, 23, 59), true],
    ["yesterday excludes today", { mode: "yesterday" }, () => local(2026, 3, 10, 0, 0), false],
    ["yesterday excludes the day of the clock change", { mode: "yesterday" }, () => local(2026, 3, 8, 12, 0), false],
    ["last7 includes 00:00 six days before", { mode: "last7" }, () => local(2026, 3, 4, 0, 0), true],
    ["last7 excludes 23:59 seven days before", { mode: "last7" }, () => local(2026, 3, 3, 23, 59), false],
    ["last7 includes the end of today", { mode: "last7" }, () => local(2026, 3, 10, 23, 59), true],
    ["last7 excludes tomorrow 00:00", { mode: "last7" }, () => local(2026, 3, 11, 0, 0), false],
    ["exact day at its first minute", { mode: "exact", date: "2026-03-08" }, () => local(2026, 3, 8, 0, 0), true],
    ["exact day at its last minute", { mode: "exact", date: "2026-03-08" }, () => local(2026, 3, 8, 23, 59), true],
    ["exact day excludes the next", { mode: "exact", date: "2026-03-08" }, () => local(2026, 3, 9, 0, 0), false],
    ["an unparsable time never matches a day", { mode: "today" }, () => "", false],
    ["an unparsable time never matches last7", { mode: "last7" }, () => "yesterday", false],
  ];

  test.each(cases)("%s", (_name, filter, time, expected) => {
    expect(dateFilterMatches(time(), filter, now())).toBe(expected);
  });

  test("yesterday across a month start and the local key of a UTC-midnight time", () => {
    expect(dateFilterMatches(local(2026, 2, 28, 22), { mode: "yesterday" }, new Date(2026, 2, 1, 0, 5))).toBe(true);
    // 21:30 UTC is the next day in Moscow and the same day in New York.
    const key = localDateKey("2026-03-10T21:30:00Z");
    expect(key).toBe(zone === "Europe/Moscow" ? "2026-03-11" : "2026-03-10");
  });
});

describe("calendar grid", () => {
  test.each([
    ["a month starting on a Sunday has six blanks", 2026, 1, 6, 28],
    ["a month starting on a Monday has none", 2026, 5, 0, 30],
    ["a leap February", 2028, 1, 1, 29],
  ])("%s", (_name, year, month, blanks, days) => {
    const cells = calendarCells(new Date(year, month, 1));
    expect(cells.filter((cell) => cell.kind === "blank")).toHaveLength(blanks);
    const dayCells = cells.filter((cell) => cell.kind === "day");
    expect(dayCells).toHaveLength(days);
    expect(dayCells[0]).toMatchObject({ day: 1 });
    expect(cells.slice(0, blanks).every((cell) => cell.kind === "blank")).toBe(true);
  });
});

test("labels in both languages; an exact day in the locale's short form", () => {
  expect(dateFilterLabel({ mode: "last7" }, "ru")).toBe("ПОСЛЕДНИЕ 7 ДНЕЙ");
  expect(dateFilterLabel({ mode: "yesterday" }, "en")).toBe("YESTERDAY");
  expect(dateFilterLabel({ mode: "exact", date: "2026-03-08" }, "ru")).toBe("08.03.2026");
  expect(dateFilterLabel({ mode: "exact", date: "2026-03-08" }, "en")).toBe("3/8/2026");
});
