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
