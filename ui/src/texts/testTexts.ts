// The interface texts in one language outside React, as useTexts gives them to a component: for
// the tests (and benchmarks) that draw a component by hand.
import type { Locale } from "../library/records";
import { pick, translate } from "./translate";
import type { Texts } from "./useTexts";

export function textsFor(locale: Locale): Texts {
  return {
    t: (text, values) => translate(locale, text, values),
    pair: (russian, english) => pick(locale, russian, english),
    locale,
  };
}
