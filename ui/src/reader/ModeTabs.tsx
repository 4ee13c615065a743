// The tab strip at the start of the right pane's toolbar: the feed's text, the reader copy and
// the live site.

import type { Texts } from "../texts/useTexts";
import type { ReaderViewMode } from "./readerController";

export interface ModeTabsProps {
  readonly texts: Texts;
  readonly mode: ReaderViewMode;
  readonly onRss: () => void;
  readonly onReader: () => void;
  /** Site mode; without it the SITE tab is shown disabled. */
  readonly onSite?: () => void;
}

export function ModeTabs({ texts, mode, onRss, onReader, onSite }: ModeTabsProps) {
  const { t } = texts;
  const tab = (own: ReaderViewMode, label: string, choose?: () => void) => (
    <button
      type="button"
      role="tab"
      className={`reader-mode-tab${mode === own ? " active" : ""}`}
      aria-selected={mode === own}
      disabled={!choose}
      onClick={choose}
    >
      {label}
    </button>
  );
  return (
    <div className="reader-mode-tabs" role="tablist" aria-label={t("Режим отображения публикации")}>
      {tab("rss", "RSS", onRss)}
      {tab("reader", t("ЧТЕНИЕ"), onReader)}
      {tab("site", t("САЙТ"), onSite)}
    </div>
  );
}
