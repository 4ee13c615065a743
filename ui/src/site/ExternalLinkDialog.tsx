// The question a link to another site asks: open it in the system's browser, or inside the
// window in safe mode (the global defaults instead of the source's choices).

import { useEffect, useRef } from "react";
import type { Texts } from "../texts/useTexts";
import type { ExternalLinkOffer } from "./siteController";

export interface ExternalLinkDialogProps {
  readonly texts: Texts;
  readonly offer: ExternalLinkOffer;
  readonly onOpenExternal: () => void;
  readonly onOpenInside: () => void;
  readonly onDrop: () => void;
}

export function ExternalLinkDialog({ texts, offer, onOpenExternal, onOpenInside, onDrop }: ExternalLinkDialogProps) {
  const { t, pair } = texts;
  const primary = useRef<HTMLButtonElement | null>(null);
  useEffect(() => primary.current?.focus(), [offer]);
  return (
    <div className="modal-backdrop">
      <div
        className="dialog dialog-window confirmation-dialog external-link-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="external-link-title"
        aria-describedby="external-link-message"
      >
        <header className="dialog-title">
          <span id="external-link-title">
            <span aria-hidden="true">↗ </span>
            {t("ВНЕШНЯЯ ССЫЛКА")}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={onDrop}>
            ×
          </button>
        </header>
        <div className="confirmation-body">
          <span className="confirmation-mark" aria-hidden="true">
            !
          </span>
          <p id="external-link-message">
            {pair("Ссылка ведёт на другой сайт:", "This link leads to another site:")}
            <br />
            <b className="external-link-host">{offer.host}</b>
            <br />
            <br />
            {pair(
              "Открыть её во внешнем браузере или внутри _kavri в защищённом режиме?",
              "Open it in your external browser or inside _kavri in safe mode?",
            )}
          </p>
        </div>
        <footer className="dialog-actions">
          <button
            type="button"
            className="dialog-button primary"
            ref={primary}
            data-dialog-initial-focus=""
            onClick={onOpenExternal}
          >
            {t("В БРАУЗЕРЕ ↗")}
          </button>
          <button type="button" className="dialog-button" onClick={onOpenInside}>
            {t("В _kavri")}
          </button>
          <button type="button" className="dialog-button" onClick={onDrop}>
            {t("ОТМЕНА")}
          </button>
        </footer>
      </div>
    </div>
  );
}
