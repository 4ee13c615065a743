// Every text the page hands to `translate` (directly, or through the bound `t`) has an entry or is
// one of the known untranslated texts, and every entry keeps its placeholders in English.
import { TRANSLATIONS, UNTRANSLATED_TEXTS } from "./translations";

const SOURCES: Record<string, string> = import.meta.glob(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
});

// A string literal as the text argument: t("…"), translate(locale, "…"), and the `label`
// and `description` keys that tables pass to translate by name.
const CALL = /\b(?:t\(|translate\(\s*[\w.]+\s*,)\s*"((?:[^"\\\n]|\\.)*)"/g;
const TRANSLATED_KEYS = /\b(?:label|description):\s*"((?:[^"\\\n]|\\.)*[А-Яа-яЁё](?:[^"\\\n]|\\.)*)"/g;

function literals(source: string, pattern: RegExp): string[] {
  return [...source.matchAll(pattern)].map((match) => JSON.parse(`"${match[1]}"`) as string);
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{([A-Za-z]+)\}/g)].map((match) => match[1]!).sort();
}

test("every translated text of the page has an entry or is knowingly untranslated", () => {
  const missing: string[] = [];
  let seen = 0;
  for (const [file, source] of Object.entries(SOURCES)) {
    for (const text of [...literals(source, CALL), ...literals(source, TRANSLATED_KEYS)]) {
      seen += 1;
      if (!TRANSLATIONS.has(text) && !UNTRANSLATED_TEXTS.has(text)) missing.push(`${file}: ${text}`);
    }
  }
  expect(seen).toBeGreaterThan(0);
  expect(missing).toEqual([]);
});

test("Russian and English texts of each entry hold the same placeholders", () => {
  const mismatched = [...TRANSLATIONS].filter(([russian, english]) => {
    return english === "" || placeholders(russian).join() !== placeholders(english).join();
  });
  expect(mismatched).toEqual([]);
});

test("untranslated texts have no entry", () => {
  expect([...UNTRANSLATED_TEXTS].filter((text) => TRANSLATIONS.has(text))).toEqual([]);
});
