// The date filter's popover: whether it is open and the month its calendar shows. Opening it shows
// the month of the chosen day, or the current one.

import { StateCell } from "../library/stateCell";
import { firstOfMonth, shiftMonth } from "./dateFilter";
import type { DateFilter } from "./dateFilter";

export interface DatePopoverState {
  readonly open: boolean;
  /** The first of the shown month, in milliseconds. */
  readonly month: number;
}

export class DatePopover extends StateCell<DatePopoverState> {
  constructor(private readonly now: () => Date = () => new Date()) {
    super({ open: false, month: firstOfMonth(now()).getTime() });
  }

  toggle(filter: DateFilter): void {
    if (this.get().open) {
      this.set({ open: false });
      return;
    }
    const month = filter.mode === "exact" ? new Date(`${filter.date}T12:00:00`) : this.now();
    this.set({ open: true, month: firstOfMonth(Number.isNaN(month.getTime()) ? this.now() : month).getTime() });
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
