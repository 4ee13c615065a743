// The reader pane: what it shows while no article is open.

import type { Texts } from "../texts/useTexts";

export function ReaderPane({ texts, hidden }: { readonly texts: Texts; readonly hidden: boolean }) {
  const { t } = texts;
  return (
    <section className="reader-pane pane" aria-label={t("Просмотр публикации")} hidden={hidden}>
      <div className="reader-placeholder">
        <strong>{t("ОБЛАСТЬ ЧТЕНИЯ")}</strong>
        <span>{t("Выберите публикацию в ленте")}</span>
      </div>
    </section>
  );
}
