// A feed's glyph and accent colour, with the mapping of ids and colours that older versions stored.

export interface FeedIcon {
  readonly id: string;
  readonly glyph: string;
  readonly label: string;
}

export const FEED_ICONS: readonly FeedIcon[] = [
  { id: "news", glyph: "▤", label: "Новости" },
  { id: "technology", glyph: ">_", label: "IT и технологии" },
  { id: "ai", glyph: "AI", label: "Искусственный интеллект" },
  { id: "science", glyph: "⚛", label: "Наука" },
  { id: "politics", glyph: "⚖", label: "Политика и право" },
  { id: "finance", glyph: "$", label: "Финансы и бизнес" },
  { id: "world", glyph: "◎", label: "Мир" },
  { id: "health", glyph: "✚", label: "Здоровье" },
  { id: "culture", glyph: "♫", label: "Культура" },
  { id: "media", glyph: "▶", label: "Медиа и развлечения" },
  { id: "space", glyph: "✦", label: "Космос" },
  { id: "sport", glyph: "\u26bd\ufe0e", label: "Спорт" },
];

export interface AccentColor {
  readonly value: string;
  readonly label: string;
}

export const ACCENT_COLORS: readonly AccentColor[] = [
  { value: "#075bd8", label: "Ярко-синий" },
  { value: "#009c95", label: "Бирюзовый" },
  { value: "#159447", label: "Зелёный" },
  { value: "#8a43d4", label: "Фиолетовый" },
  { value: "#cc2f77", label: "Малиновый" },
  { value: "#d83a45", label: "Красный" },
  { value: "#e56518", label: "Оранжевый" },
  { value: "#c28a00", label: "Янтарный" },
];

const OLDER_ICONS: Readonly<Record<string, string>> = {
  computer: "technology",
  network: "world",
  terminal: "technology",
  mail: "media",
  radio: "media",
  book: "culture",
  star: "culture",
  flash: "news",
  flag: "politics",
  hash: "news",
};

const OLDER_COLORS: Readonly<Record<string, string>> = {
  "#1745a3": "#075bd8",
  "#007c78": "#009c95",
  "#1e7a3c": "#159447",
  "#8b3fa0": "#8a43d4",
  "#a92b35": "#d83a45",
  "#b95416": "#e56518",
  "#967200": "#c28a00",
  "#53616b": "#075bd8",
};

const DEFAULT_ICON = FEED_ICONS[0]!;
const DEFAULT_COLOR = ACCENT_COLORS[0]!.value;

function lookup(table: Readonly<Record<string, string>>, key: string): string {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key]! : key;
}

export function feedIcon(id: unknown): FeedIcon {
  return FEED_ICONS.find((icon) => icon.id === id) ?? DEFAULT_ICON;
}

export function normalizeFeedAppearance(icon: unknown, color: unknown): { icon: string; color: string } {
  const iconId = lookup(OLDER_ICONS, typeof icon === "string" ? icon : "");
  const colorValue = lookup(OLDER_COLORS, typeof color === "string" ? color.toLowerCase() : "");
  return {
    icon: FEED_ICONS.some((entry) => entry.id === iconId) ? iconId : DEFAULT_ICON.id,
    color: ACCENT_COLORS.some((entry) => entry.value === colorValue) ? colorValue : DEFAULT_COLOR,
  };
}
