// English texts of the data dialog, the backups and the OPML exchange that the main table lacks.

export const DATA_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  ["в избранном", "favorites"],
  ["в списке «Позже»", "in Read Later"],
  ["ВОССТАНОВЛЕНИЕ ДАННЫХ", "RESTORE DATA"],
  ["ВОССТАНОВИТЬ", "RESTORE"],
  ["Записываю последние изменения…", "Writing the latest changes…"],
  ["Читаю ленту из базы…", "Reading the library from the database…"],
  ["Собираю и проверяю резервную копию…", "Building and checking the backup…"],
  ["Сохраняю файл…", "Saving the file…"],
  ["Читаю и проверяю резервную копию…", "Reading and checking the backup…"],
  ["Восстанавливаю ленту…", "Restoring the library…"],
];
