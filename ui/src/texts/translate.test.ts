import { dataErrorMessage, errorMessage, localeTag, translate } from "./translate";

describe("translate", () => {
  test.each([
    ["en", "СОВПАДЕНИЕ {percent}%", { percent: 87 }, "MATCH 87%"],
    ["ru", "СОВПАДЕНИЕ {percent}%", { percent: 87 }, "СОВПАДЕНИЕ 87%"],
    ["en", "Мир", undefined, "World"],
    ["en", "Проверяем известные файлы базы…", undefined, "Проверяем известные файлы базы…"],
    ["en", "Поиск публикаций…  Ctrl+K", undefined, "Search articles…  Ctrl+K"],
    ["en", "Поиск публикаций… Ctrl+K", undefined, "Поиск публикаций… Ctrl+K"],
    ["en", "{feeds} ист. / {unread} новых", { feeds: 3 }, "3 src. / {unread} new"],
    ["en", "Добавлено: {added}. Не удалось: {failed}.", { failed: 1, added: 2, other: 9 }, "Added: 2. Failed: 1."],
    ["ru", "Источник «{name}» добавлен.", { name: "{count}" }, "Источник «{count}» добавлен."],
    ["en", "Black Hole", undefined, "Black Hole"],
  ] as const)("%s: %s", (locale, text, values, expected) => {
    expect(translate(locale, text, values)).toBe(expected);
  });

  test("locale tags", () => {
    expect(localeTag("en")).toBe("en-US");
    expect(localeTag("ru")).toBe("ru-RU");
    expect(localeTag(undefined)).toBe("ru-RU");
  });
});

describe("errorMessage", () => {
  const readFailed = "Не удалось прочитать этот источник.";
  const hostRussian = "На этом сайте не найден рабочий RSS, Atom или JSON Feed. Можно вставить прямую ссылку на ленту.";

  test.each([
    ["ru", hostRussian, readFailed, hostRussian],
    ["en", hostRussian, readFailed, "Could not read this source."],
    ["en", "Article webview is not available", readFailed, "Article webview is not available"],
    ["ru", "Article webview is not available", readFailed, "Article webview is not available"],
    ["en", new Error("Ёлка"), readFailed, "Could not read this source."],
    ["en", new Error("plain"), readFailed, "plain"],
    ["ru", "", readFailed, readFailed],
    ["ru", undefined, "Действия с источником {name}", "Действия с источником {name}"],
    ["en", null, readFailed, "Could not read this source."],
    ["en", "Не удалось перенести: диск", "Не удалось перенести локальную базу.", "Не удалось перенести локальную базу."],
  ] as const)("%s: %j", (locale, error, action, expected) => {
    expect(errorMessage(locale, error, action)).toBe(expected);
  });

  test("data operations fall back to their own text", () => {
    expect(dataErrorMessage("ru", "")).toBe("Не удалось выполнить операцию с данными.");
    expect(dataErrorMessage("en", "")).toBe("Could not complete the data operation.");
  });
});
