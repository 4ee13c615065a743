// English texts of story grouping.

export const STORIES_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  [
    "Сюжеты показаны по последнему успешному расчёту. Новая группировка повторится после обновления ленты.",
    "Stories are shown from the last successful calculation. Grouping will retry after the next feed refresh.",
  ],
  [
    "Сюжеты временно показаны без группировки. Расчёт повторится после обновления ленты.",
    "Stories are temporarily shown without grouping. The calculation will retry after the next feed refresh.",
  ],
];
