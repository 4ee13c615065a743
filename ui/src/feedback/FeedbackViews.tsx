import { useEffect, useSyncExternalStore } from "react";
import type { Texts } from "../texts/useTexts";
import type { Toasts, ToastState } from "./toasts";
import type { Confirmations } from "./confirmation";

export function ToastView({ toasts }: { toasts: Toasts }) {
  const state = useSyncExternalStore(toasts.subscribe, toasts.get);
  const sticky = state.sticky;
  const passing = <PassingToast toasts={toasts} state={state} />;
  if (!sticky) return passing;
  return (
    <div className="toast-stack">
      <div className="toast sticky-toast" role="alert">
        <span className="toast-mark" aria-hidden="true">
          !
        </span>
        <span className="toast-text">{sticky.message}</span>
        <button type="button" className="toast-dismiss" aria-label={sticky.dismissLabel} onClick={toasts.dismissSticky}>
          ×
        </button>
      </div>
      {passing}
    </div>
  );
}

function PassingToast({ toasts, state }: { toasts: Toasts; state: ToastState }) {
  const undo = state.undo;
  if (undo) {
    return (
      <div className="toast undo-toast" role="status">
        <span className="toast-mark" aria-hidden="true">
          i
        </span>
        <span className="toast-text">{undo.message}</span>
        <button type="button" className="toast-action" onClick={() => toasts.runUndo(undo)}>
          {undo.actionLabel}
        </button>
      </div>
    );
  }
  if (!state.plain) return null;
  return (
    <div className="toast" role="status">
      <span className="toast-mark" aria-hidden="true">
        i
      </span>
      <span className="toast-text">{state.plain}</span>
    </div>
  );
}

export function ConfirmationDialog({ confirmations, texts }: { confirmations: Confirmations; texts: Texts }) {
  const request = useSyncExternalStore(confirmations.subscribe, confirmations.current);
  useEffect(() => {
    if (!request) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // The question is the topmost layer: this Escape answers it and closes nothing under it.
      event.stopPropagation();
      confirmations.answer(false);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [request, confirmations]);
  if (!request) return null;
  const { t } = texts;
  return (
    <div className="modal-backdrop">
      <div
        className={`dialog confirmation-dialog${request.danger ? " danger" : ""}`}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="confirmation-title"
        aria-describedby="confirmation-message"
      >
        <header className="dialog-title">
          <span id="confirmation-title">
            <span aria-hidden="true">? </span>
            {request.title}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={() => confirmations.answer(false)}>
            ×
          </button>
        </header>
        <div className="confirmation-body">
          <span className="confirmation-mark" aria-hidden="true">
            !
          </span>
          <p id="confirmation-message">{request.message}</p>
        </div>
        <footer className="dialog-actions">
          <button
            type="button"
            className={`dialog-button ${request.danger ? "danger" : "primary"}`}
            onClick={() => confirmations.answer(true)}
          >
            {request.confirmLabel}
          </button>
          <button
            type="button"
            className="dialog-button"
            data-dialog-initial-focus=""
            onClick={() => confirmations.answer(false)}
          >
            {t("ОТМЕНА")}
          </button>
        </footer>
      </div>
    </div>
  );
}

export function ClosingOverlay({ texts }: { texts: Texts }) {
  const { pair } = texts;
  return (
    <div className="closing-overlay" role="status" aria-live="assertive">
      <div className="closing-box">
        <span className="title-badge">Каври</span>
        <strong>{pair("ЗАВЕРШЕНИЕ РАБОТЫ", "CLOSING _KAVRI")}</strong>
        <small>{pair("Сохраняю локальные изменения…", "Saving local changes…")}</small>
        <i className="closing-progress">
          <b />
        </i>
      </div>
    </div>
  );
}
