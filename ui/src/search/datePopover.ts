// The date filter's popover: whether it is open and the month its calendar shows. Opening it shows
// the month of the chosen day, or the current one.

import { StateCell } from "../library/stateCell";
import { firstOfMonth, shiftMonth } from "./dateFilter";
import type { DateFilter } from "./dateFilter";
import { currentDate } from "../clock/clock";
import type { Clock } from "../clock/clock";

export interface DatePopoverState {
  readonly open: boolean;
  /** The first of the shown month, in milliseconds. */
  readonly month: number;
}

export class DatePopover extends StateCell<DatePopoverState> {
  constructor(private readonly clock: Clock) {
    super({ open: false, month: firstOfMonth(currentDate(clock)).getTime() });
  }

  toggle(filter: DateFilter): void {
    if (this.get().open) {
      this.set({ open: false });
      return;
    }
    const month = filter.mode === "exact" ? new Date(`${filter.date}T12:00:00`) : currentDate(this.clock);
    this.set({ open: true, month: firstOfMonth(Number.isNaN(month.getTime()) ? currentDate(this.clock) : month).getTime() });
  }

  /** Answers whether it was open. */
  close(): boolean {
    const open = this.get().open;
    if (open) this.set({ open: false });
    return open;
  }

  shiftCalendar(by: number): void {
    this.set({ month: shiftMonth(new Date(this.get().month), by).getTime() });
  }
}
