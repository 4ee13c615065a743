// The toolbar's search box.

import { useEffect, useRef } from "react";
import type { Texts } from "../texts/useTexts";

export interface SearchBoxProps {
  readonly texts: Texts;
  readonly value: string;
  readonly onChange: (text: string) => void;
  /** Hands the box's focus to whoever owns Ctrl+K; answers the release. */
  readonly attach?: (focus: () => void) => () => void;
}

export function SearchBox({ texts, value, onChange, attach }: SearchBoxProps) {
  const { t } = texts;
  const input = useRef<HTMLInputElement | null>(null);
  useEffect(() => attach?.(() => input.current?.focus()), [attach]);
  return (
    <div className="search-box">
      <label className="search-label">
        <span className="search-mark" aria-hidden="true">
          ⌕
        </span>
        <input
          ref={input}
          className="search-input"
          type="search"
          value={value}
          placeholder={t("Поиск публикаций…  Ctrl+K")}
          aria-label={t("Поиск по публикациям")}
          onChange={(event) => onChange(event.target.value)}
        />
      </label>
      {value !== "" ? (
        <button type="button" className="search-clear" aria-label={t("Очистить поиск")} onClick={() => onChange("")}>
          ×
        </button>
      ) : null}
    </div>
  );
}
