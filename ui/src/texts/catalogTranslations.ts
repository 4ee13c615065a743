// English texts of the starter catalog's categories.

export const CATALOG_TRANSLATIONS: ReadonlyArray<readonly [string, string]> = [
  ["Игры", "Games"],
  ["Кино", "Film"],
  ["Искусство", "Art"],
  ["Политика", "Politics"],
  ["ИИ", "AI"],
  ["Технологии и IT", "Technology and IT"],
  ["Наука и космос", "Science and space"],
  ["Релизы, индустрия и игровые медиа", "Releases, industry, and games media"],
  ["Киноиндустрия, премьеры и критика", "Film industry, premieres, and criticism"],
  ["Музеи, выставки и современная культура", "Museums, exhibitions, and contemporary culture"],
  ["Новости, общество и мировая повестка", "News, society, and world affairs"],
  ["Исследования и практические инструменты ИИ", "AI research and practical tools"],
  ["Разработка, устройства и цифровая индустрия", "Software, devices, and the digital industry"],
  ["Открытия, исследования и космос", "Discoveries, research, and space"],
];
