// English texts of the reader view and its mode tabs.

export const READER_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  ["Режим отображения публикации", "Article view mode"],
  ["САЙТ", "SITE"],
  ["СОХРАНЁННАЯ КОПИЯ", "SAVED COPY"],
  [
    "Текст хранится локально. Обновите копию, если статья на сайте изменилась.",
    "The text is stored locally. Refresh the copy if the article has changed.",
  ],
  [
    "Mozilla Readability выделит основной текст и сохранит его на этом устройстве.",
    "Mozilla Readability will extract the main text and save it on this device.",
  ],
  ["↻ ОБНОВИТЬ ТЕКСТ", "↻ REFRESH TEXT"],
  ["Текст из ленты", "Feed text"],
  [
    "Mozilla Readability выделил текст и сохранил его локально.",
    "Mozilla Readability extracted the article and saved it locally.",
  ],
];
