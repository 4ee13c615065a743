// The article list pane: its caption until the list is built.

import type { Texts } from "../texts/useTexts";

export function ArticlesPane({ texts, hidden }: { readonly texts: Texts; readonly hidden: boolean }) {
  return (
    <section className="articles-pane pane" aria-label={texts.t("Список публикаций")} hidden={hidden}>
      <h2 className="pane-caption">{texts.t("МОЯ ЛЕНТА")}</h2>
    </section>
  );
}
