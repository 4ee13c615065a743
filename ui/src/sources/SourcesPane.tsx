// The sources pane: its caption until the sources list is built.

import type { Texts } from "../texts/useTexts";

export function SourcesPane({ texts, hidden }: { readonly texts: Texts; readonly hidden: boolean }) {
  return (
    <aside className="sources-pane pane" hidden={hidden}>
      <h2 className="pane-caption">{texts.t("ИСТОЧНИКИ")}</h2>
    </aside>
  );
}
