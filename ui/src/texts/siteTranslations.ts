// English texts of Site mode: the mode's toolbar and zoom, the stage's messages, the external-link
// question, its notices and the content blocker's.

export const SITE_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  // The toolbar
  ["Адрес открытой страницы", "Open page address"],
  ["Копировать полный адрес", "Copy full address"],
  ["ЗАЩИЩЁННЫЙ РЕЖИМ", "SAFE MODE"],
  [
    "Внешняя страница открыта временно: применены глобальные безопасные настройки.",
    "This external page is temporary and uses the global safe defaults.",
  ],
  ["← К СТАТЬЕ", "← BACK TO ARTICLE"],
  ["Параметры сайта для источника", "Per-source website options"],
  ["Включает или выключает звук на этом сайте.", "Enables or disables sound on this site."],
  ["ЗВУК:", "SOUND:"],
  ["ВКЛ", "ON"],
  ["ВЫКЛ", "OFF"],
  [
    "В тёмной теме приложения показывает этот сайт в тёмном оформлении.",
    "Shows this site in dark appearance while the app uses the dark theme.",
  ],
  ["◐ ТЁМНАЯ:", "◐ DARK:"],
  ["Переключает сайт между мобильной и полной версией.", "Switches between the mobile and desktop versions of this site."],
  ["▣ ВЕРСИЯ:", "▣ VIEW:"],
  ["МОБ", "MOBILE"],
  ["ПК", "DESKTOP"],
  ["Блокирует рекламу и известные трекеры на этом сайте.", "Blocks ads and known trackers on this site."],
  ["⊘ ФИЛЬТР:", "⊘ FILTER:"],
  ["↻ ПЕРЕЗАГРУЗИТЬ", "↻ RELOAD"],
  ["ОТКРЫТЬ В БРАУЗЕРЕ ↗", "OPEN IN BROWSER ↗"],
  // The zoom control
  ["Масштаб сайта", "Website zoom"],
  ["Уменьшить сайт", "Zoom website out"],
  ["Увеличить сайт", "Zoom website in"],
  ["Сбросить к масштабу интерфейса KAVRI", "Reset to the KAVRI interface scale"],
  [
    "Масштаб сайта {percent} процентов. Сбросить к масштабу интерфейса",
    "Website zoom {percent} percent. Reset to interface scale",
  ],
  // The stage
  ["ЗАГРУЖАЮ СТРАНИЦУ…", "LOADING PAGE…"],
  ["Сайт откроется в области чтения _kavri.", "The site will open in the _kavri reading pane."],
  ["СТРАНИЦА ВРЕМЕННО СКРЫТА", "PAGE TEMPORARILY HIDDEN"],
  ["Закройте диалог, чтобы продолжить просмотр сайта.", "Close the dialog to continue viewing the site."],
  ["СТРАНИЦА НЕ ОТКРЫЛАСЬ", "PAGE COULD NOT BE OPENED"],
  ["ПОВТОРИТЬ", "RETRY"],
  ["Не удалось открыть страницу внутри _kavri.", "Could not open the page inside _kavri."],
  // The external-link question
  ["ВНЕШНЯЯ ССЫЛКА", "EXTERNAL LINK"],
  ["В БРАУЗЕРЕ ↗", "OPEN IN BROWSER ↗"],
  ["В _kavri", "OPEN IN _kavri"],
  // Notices
  ["Не удалось изменить масштаб встроенной страницы.", "Could not change embedded page zoom."],
  ["Не удалось изменить звук встроенной страницы.", "Could not change embedded page audio."],
  ["Ссылка заблокирована: адрес не прошёл проверку безопасности.", "Link blocked: its address did not pass the security check."],
  ["Не удалось открыть поиск в браузере.", "Could not open the search in your browser."],
  ["Ссылка открыта во внешнем браузере.", "Link opened in your external browser."],
  ["Не удалось открыть ссылку во внешнем браузере.", "Could not open the link in your external browser."],
  ["Ссылка скопирована.", "Link copied."],
  ["Не удалось скопировать ссылку.", "Could not copy the link."],
  ["Фильтры рекламы обновлены", "Ad-block filters updated"],
  // Site mode's keys
  ["Сбросить масштаб сайта", "Reset website zoom"],
];
