// The sixteen colour schemes: ids, the Russian label and description (looked up in the translation
// table) and the three swatches the theme picker shows. Palettes themselves live in the stylesheet.

import type { Theme } from "./records";

export interface ColorScheme {
  readonly id: string;
  readonly label: string;
  readonly description: string;
  readonly colors: readonly [string, string, string];
}

export const LIGHT_SCHEMES: readonly ColorScheme[] = [
  {
    id: "light-classic",
    label: "Классика Каври",
    description: "Серый хром и синий акцент",
    colors: ["#d8d8d8", "#f7f4e9", "#075bd8"],
  },
  {
    id: "light-monochrome",
    label: "Монохром",
    description: "Чистый чёрно-белый интерфейс",
    colors: ["#d2d2d2", "#ffffff", "#222222"],
  },
  {
    id: "light-coffee",
    label: "Кофе с молоком",
    description: "Сливки, карамель и какао",
    colors: ["#d9c4a8", "#fff6e7", "#8a4828"],
  },
  { id: "light-sage", label: "Шалфей", description: "Спокойный зелёный и бумага", colors: ["#c8d1c2", "#f5f3e8", "#416a54"] },
  {
    id: "light-rose",
    label: "Розовый кварц",
    description: "Пудровый фон и ягодный акцент",
    colors: ["#dbc6ce", "#fff5f6", "#9a315f"],
  },
  {
    id: "light-blueprint",
    label: "Синий чертёж",
    description: "Холодная бумага, лазурь и инженерный синий",
    colors: ["#c8d8e4", "#f3f9fc", "#176fa6"],
  },
  {
    id: "light-lilac",
    label: "Лиловый туман",
    description: "Светлый лиловый, чернила и мягкий ультрафиолет",
    colors: ["#d8cee5", "#faf6ff", "#6745a0"],
  },
  {
    id: "light-laboratory",
    label: "Лаборатория",
    description: "Белые панели, холодный синий и сигнальный янтарь",
    colors: ["#d6dbdc", "#006b9d", "#ff7a00"],
  },
];

export const DARK_SCHEMES: readonly ColorScheme[] = [
  { id: "dark-terminal", label: "Терминал", description: "Графит и бирюзовый сигнал", colors: ["#272b2d", "#111719", "#00a48f"] },
  {
    id: "dark-monochrome",
    label: "Ночной монохром",
    description: "Чёрный, сталь и белый",
    colors: ["#242424", "#0d0d0d", "#d9d9d9"],
  },
  {
    id: "dark-espresso",
    label: "Эспрессо",
    description: "Шоколад и медная подсветка",
    colors: ["#332720", "#17110e", "#d47b45"],
  },
  { id: "dark-midnight", label: "Полночь", description: "Глубокий синий и электрик", colors: ["#1c2840", "#080f20", "#49a6ff"] },
  {
    id: "dark-plum",
    label: "Черничный неон",
    description: "Слива, индиго и маджента",
    colors: ["#30243b", "#130d1b", "#d25cff"],
  },
  {
    id: "dark-black-hole",
    label: "Black Hole",
    description: "Абсолютный чёрный и чистый белый сигнал",
    colors: ["#090909", "#000000", "#f4f4f4"],
  },
  {
    id: "dark-amber-crt",
    label: "Amber CRT",
    description: "Чёрный терминал и янтарное свечение монитора",
    colors: ["#211a0e", "#080603", "#ffb52e"],
  },
  {
    id: "dark-test-circuit",
    label: "Испытательный контур",
    description: "Чёрный графит, электрический синий и горячий янтарь",
    colors: ["#1a2328", "#006a91", "#ff9a1f"],
  },
];

export const DEFAULT_LIGHT_SCHEME = "light-classic";
export const DEFAULT_DARK_SCHEME = "dark-terminal";

export function lightSchemeOrDefault(id: unknown): string {
  return LIGHT_SCHEMES.some((scheme) => scheme.id === id) ? (id as string) : DEFAULT_LIGHT_SCHEME;
}

export function darkSchemeOrDefault(id: unknown): string {
  return DARK_SCHEMES.some((scheme) => scheme.id === id) ? (id as string) : DEFAULT_DARK_SCHEME;
}

/** The scheme shown now: each theme remembers its own. */
export function currentScheme(theme: Theme, settings: { lightScheme: string; darkScheme: string }): string {
  return theme === "light" ? settings.lightScheme : settings.darkScheme;
}
