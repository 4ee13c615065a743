// Local calendar dates of article times: the key YYYY-MM-DD in the page's own time zone, which
// groups the list into days, feeds the calendar's counts and decides "today".

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

export function dateKeyOf(date: Date): string {
  return `${date.getFullYear()}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}

/** The local date of a time text; empty when the text does not parse. */
export function localDateKey(time: string): string {
  const millis = Date.parse(time);
  return Number.isNaN(millis) ? "" : dateKeyOf(new Date(millis));
}

export interface DaySpan {
  /** The first instant of the day, in milliseconds. */
  readonly start: number;
  /** The first instant of the next day. */
  readonly end: number;
}

/**
 * The instants of DATE's local day, when its ends are seen to be on that day: a time in the span is
 * then on that day without being turned into a local date, which costs far more than a comparison
 * (the engine works out the zone's offset for each). Midnight may fall in a clock change; such a
 * day has no span, and its times are keyed one by one.
 */
export function localDaySpan(date: Date): DaySpan | null {
  const key = dateKeyOf(date);
  const start = new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  const end = new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1).getTime();
  const holds =
    dateKeyOf(new Date(start)) === key &&
    dateKeyOf(new Date(end - 1)) === key &&
    dateKeyOf(new Date(start - 1)) !== key &&
    dateKeyOf(new Date(end)) !== key;
  return holds ? { start, end } : null;
}

/** The key of the day before today, counted from today's noon so that a clock change cannot skip a day. */
export function yesterdayKey(now: Date): string {
  const noon = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 12);
  noon.setDate(noon.getDate() - 1);
  return dateKeyOf(noon);
}

/** Noon of a key's day in local time (labels are taken there, clear of any clock change). */
export function noonOfKey(key: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key);
  if (!match) return null;
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), 12);
}
