import { DatePopover } from "./datePopover";
import { FakeClock } from "../clock/fakeClock";

const NOW = new Date("2026-05-20T12:00:00");
const month = (text: string) => new Date(`${text}-01T00:00:00`).getTime();

describe("the date popover", () => {
  test("it opens on the current month, or on the chosen day's; a second toggle closes it", () => {
    const popover = new DatePopover(new FakeClock(NOW));
    expect(popover.get()).toEqual({ open: false, month: month("2026-05") });
    popover.toggle({ mode: "exact", date: "2025-12-31" });
    expect(popover.get()).toEqual({ open: true, month: month("2025-12") });
    popover.toggle({ mode: "exact", date: "2025-12-31" });
    expect(popover.get().open).toBe(false);
    popover.toggle({ mode: "last7" });
    expect(popover.get()).toEqual({ open: true, month: month("2026-05") });
  });

  test("a day that does not parse opens on the current month; the calendar steps both ways", () => {
    const popover = new DatePopover(new FakeClock(NOW));
    popover.toggle({ mode: "exact", date: "not a day" });
    expect(popover.get().month).toBe(month("2026-05"));
    popover.shiftCalendar(-5);
    expect(popover.get().month).toBe(month("2025-12"));
    popover.shiftCalendar(2);
    expect(popover.get().month).toBe(month("2026-02"));
    expect(popover.close()).toBe(true);
    expect(popover.close()).toBe(false);
  });
});
