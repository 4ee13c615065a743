import { useCallback, useMemo } from "react";
import type { Locale } from "../library/records";
import { pick, translate } from "./translate";
import type { TextValues } from "./translate";

export interface Texts {
  /** The interface text for a Russian text of the table. */
  t(text: string, values?: TextValues): string;
  /** One of two texts written side by side where they are used. */
  pair(russian: string, english: string): string;
  readonly locale: Locale;
}

export function useTexts(locale: Locale): Texts {
  const t = useCallback((text: string, values?: TextValues) => translate(locale, text, values), [locale]);
  const pair = useCallback((russian: string, english: string) => pick(locale, russian, english), [locale]);
  // One record per language, so that a pane drawn with the same texts can be passed over.
  return useMemo(() => ({ t, pair, locale }), [t, pair, locale]);
}
