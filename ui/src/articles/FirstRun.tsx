// The empty feed of a first run: the starter catalog, an address of one's own, and the three steps.

import type { Texts } from "../texts/useTexts";
import type { ArticleMenus } from "./articleMenus";

export function FirstRun({ texts, menus, onOpenCatalog }: { texts: Texts; menus: ArticleMenus; onOpenCatalog?: () => void }) {
  const { t } = texts;
  return (
    <div className="list-empty first-run">
      <span className="first-run-mark" aria-hidden="true">
        RSS
      </span>
      <small>{t("ИСТОЧНИКИ НЕ ДОБАВЛЕНЫ")}</small>
      <strong>{t("ЛЕНТА ПУСТА")}</strong>
      <p>{t("Выберите источники в каталоге или добавьте адрес сайта или RSS-ленты.")}</p>
      <div className="list-empty-actions">
        <button type="button" className="dialog-button" disabled={!onOpenCatalog} onClick={onOpenCatalog}>
          {"▦ "}
          {t("ОТКРЫТЬ КАТАЛОГ")}
        </button>
        <button type="button" className="dialog-button primary" onClick={() => menus.openAddSource()}>
          {"＋ "}
          {t("ДОБАВИТЬ СВОЙ RSS")}
        </button>
      </div>
      <ol className="first-run-steps">
        <li>
          <b>01</b> {t("укажите адрес сайта")}
        </li>
        <li>
          <b>02</b> {t("автопоиск RSS")}
        </li>
        <li>
          <b>03</b> {t("единая хронология")}
        </li>
      </ol>
    </div>
  );
}
