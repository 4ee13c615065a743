// English texts of the full reset that the main table lacks (its other texts are there already).

export const RESET_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  // The confirmation's count of favourites, a noun where the data dialog's summary says "в избранном".
  ["избранное", "favorites"],
];
