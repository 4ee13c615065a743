// The narrow layout's tabs: one pane at a time instead of three side by side.

import type { Texts } from "../texts/useTexts";

export type SectionTab = "sources" | "feed" | "reader";

const TABS = [
  ["sources", "ИСТОЧНИКИ"],
  ["feed", "ЛЕНТА"],
  ["reader", "ЧТЕНИЕ"],
] as const;

export function SectionTabs(props: {
  texts: Texts;
  active: SectionTab;
  /** An article is open, so the reader has something to show. */
  readerReady: boolean;
  onChoose: (tab: SectionTab) => void;
}) {
  const { t } = props.texts;
  return (
    <div className="section-tabs" role="group" aria-label={t("Разделы приложения")}>
      {TABS.map(([tab, label]) => (
        <button
          type="button"
          key={tab}
          className={`section-tab${props.active === tab ? " active" : ""}`}
          aria-pressed={props.active === tab}
          // The reader tab waits for an opened article.
          disabled={tab === "reader" && !props.readerReady}
          onClick={() => props.onChoose(tab)}
        >
          {t(label)}
        </button>
      ))}
    </div>
  );
}
