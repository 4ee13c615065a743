// English texts of the library's writes that failed, of the close that would lose them, and of the
// page brought back after its web process ended.

export const PERSISTENCE_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  [
    "Изменения не сохранены: не удалось записать локальную базу ({cause}). Запись повторится при следующем изменении и при закрытии.",
    "Changes are not saved: the local database could not be written ({cause}). Saving is tried again with the next change and when closing.",
  ],
  [
    "Изменения не сохранены: не удалось записать локальную базу {path} ({cause}). Запись повторится при следующем изменении и при закрытии.",
    "Changes are not saved: the local database {path} could not be written ({cause}). Saving is tried again with the next change and when closing.",
  ],
  ["ИЗМЕНЕНИЯ НЕ СОХРАНЕНЫ", "CHANGES NOT SAVED"],
  [
    "Последние изменения не удалось записать в локальную базу:\n{cause}\n\nЕсли закрыть KAVRI сейчас, они будут потеряны.",
    "The latest changes could not be written to the local database:\n{cause}\n\nIf you close KAVRI now, they will be lost.",
  ],
  ["ЗАКРЫТЬ БЕЗ СОХРАНЕНИЯ", "CLOSE WITHOUT SAVING"],
  [
    "Страница KAVRI перезапущена: её процесс неожиданно завершился. Библиотека загружена из базы заново.",
    "The KAVRI page was restarted: its process ended unexpectedly. The library was loaded from the database again.",
  ],
];
