// Interface texts in the current language, the locale's formatting tag, and the rule that turns a
// failure into the text the user sees.

import type { Locale } from "../library/records";
import { TRANSLATIONS } from "./translations";

export type TextValues = Readonly<Record<string, string | number>>;

export function fillPlaceholders(text: string, values?: TextValues): string {
  if (!values) return text;
  return text.replace(/\{([A-Za-z]+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

export function translate(locale: Locale, text: string, values?: TextValues): string {
  const english = locale === "en" ? TRANSLATIONS.get(text) : undefined;
  return fillPlaceholders(english !== undefined && english !== "" ? english : text, values);
}

/** Picks one of two texts written side by side where they are used. */
export function pick(locale: Locale, russian: string, english: string): string {
  return locale === "en" ? english : russian;
}

export function localeTag(locale: unknown): "en-US" | "ru-RU" {
  return locale === "en" ? "en-US" : "ru-RU";
}

const RUSSIAN_LETTER = /[А-Яа-яЁё]/;

function messageOf(error: unknown): string {
  if (error === undefined || error === null) return "";
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * The text shown for a failure: the error's own message, except that the English interface
 * replaces a Russian message by the action's English text; an empty one falls back to the action.
 */
export function errorMessage(locale: Locale, error: unknown, action: string): string {
  const message = messageOf(error);
  if (locale !== "en") return message !== "" ? message : action;
  if (RUSSIAN_LETTER.test(message) || message === "") return translate("en", action);
  return message;
}

export const DATA_OPERATION_FAILED = "Не удалось выполнить операцию с данными.";

export function dataErrorMessage(locale: Locale, error: unknown): string {
  return errorMessage(locale, error, DATA_OPERATION_FAILED);
}
