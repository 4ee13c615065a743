// English texts of the help dialog and of the page's edit and reader-text menus.

export const HELP_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  // Help
  ["СПРАВКА", "HELP"],
  ["О программе", "About"],
  ["ЛОКАЛЬНЫЙ RSS/ATOM-РИДЕР ДЛЯ LINUX", "LOCAL RSS/ATOM READER FOR LINUX"],
  [
    "_kavri создан для подписки, чтения и организации публикаций из разных источников в одной ленте.",
    "_kavri is built for subscribing to, reading, and organizing publications from different sources in one feed.",
  ],
  [
    "Приложение следует принципу local-first: подписки, публикации, папки, отметки и настройки хранятся на устройстве пользователя.",
    "The application follows a local-first approach: subscriptions, articles, folders, marks, and settings are stored on the user's device.",
  ],
  ["Горячие клавиши", "Keyboard shortcuts"],
  ["Горячие клавиши сейчас включены.", "Keyboard shortcuts are currently enabled."],
  ["Горячие клавиши сейчас отключены в настройках.", "Keyboard shortcuts are currently disabled in Settings."],
  // Edit menu
  ["Редактирование", "Edit"],
  ["ОТМЕНИТЬ", "UNDO"],
  ["ВЫРЕЗАТЬ", "CUT"],
  ["КОПИРОВАТЬ", "COPY"],
  ["ИСКАТЬ В GOOGLE", "SEARCH WITH GOOGLE"],
  ["ВСТАВИТЬ", "PASTE"],
  ["УДАЛИТЬ", "DELETE"],
  ["ВЫДЕЛИТЬ ВСЁ", "SELECT ALL"],
  ["Буфер обмена недоступен для этого действия.", "The clipboard is unavailable for this action."],
  // Reader text menu
  ["Действия с выделенным текстом", "Selected text actions"],
  ["ВЫДЕЛЕННЫЙ ТЕКСТ", "SELECTED TEXT"],
  ["ТЕКСТ СТАТЬИ", "ARTICLE TEXT"],
  ["КОПИРОВАТЬ СТАТЬЮ", "COPY ARTICLE"],
  ["ИСКАТЬ ЗАГОЛОВОК В GOOGLE", "SEARCH TITLE WITH GOOGLE"],
  ["Текст скопирован", "Text copied"],
  ["Не удалось скопировать текст", "Could not copy text"],
  ["Не удалось открыть поиск в браузере.", "Could not open the search in your browser."],
];
