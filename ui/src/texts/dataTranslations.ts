// English texts of the data dialog, the backups and the OPML exchange that the main table lacks.

export const DATA_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  ["в избранном", "favorites"],
  ["в списке «Позже»", "in Read Later"],
  ["ВОССТАНОВЛЕНИЕ ДАННЫХ", "RESTORE DATA"],
  ["ВОССТАНОВИТЬ", "RESTORE"],
];
