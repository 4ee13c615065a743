import { useEffect, useLayoutEffect, useRef, useSyncExternalStore } from "react";
import type { Ref } from "react";
import type { Texts } from "../texts/useTexts";
import type { Toasts, ToastState } from "./toasts";
import type { Confirmations } from "./confirmation";

export function ToastView({ toasts }: { toasts: Toasts }) {
  const state = useSyncExternalStore(toasts.subscribe, toasts.get);
  const layer = useRef<HTMLDivElement | null>(null);
  useToastPlacement(toasts, layer, state);
  const sticky = state.sticky;
  if (!sticky) return <PassingToast toasts={toasts} state={state} layer={layer} />;
  return (
    <div className="toast-stack" ref={layer}>
      <div className="toast sticky-toast" role="alert">
        <span className="toast-mark" aria-hidden="true">
          !
        </span>
        <span className="toast-text">{sticky.message}</span>
        <button type="button" className="toast-dismiss" aria-label={sticky.dismissLabel} onClick={toasts.dismissSticky}>
          ×
        </button>
      </div>
      <PassingToast toasts={toasts} state={state} />
    </div>
  );
}

function PassingToast({ toasts, state, layer }: { toasts: Toasts; state: ToastState; layer?: Ref<HTMLDivElement> }) {
  const undo = state.undo;
  if (undo) {
    return (
      <div className="toast undo-toast" role="status" ref={layer}>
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
    <div className="toast" role="status" ref={layer}>
      <span className="toast-mark" aria-hidden="true">
        i
      </span>
      <span className="toast-text">{state.plain}</span>
    </div>
  );
}

/** The gap a toast keeps from a dialog beside it, and the narrowest a toast is made to fit there. */
const DIALOG_GAP_PX = 16;
const NARROWEST_TOAST_PX = 240;

/**
 * Keeps the toasts off every open dialog, so that none covers a dialog's buttons: in their corner
 * when it is clear of the dialogs, else narrowed into the room beside them, else (a dialog that
 * fills the window) hidden and held until there is room again, so that none runs out unseen.
 * Placed again whenever the page's elements change (a dialog opens, closes or grows) or the
 * window is resized, for as long as a toast is shown.
 */
function useToastPlacement(toasts: Toasts, layer: { readonly current: HTMLElement | null }, state: ToastState) {
  useLayoutEffect(() => {
    const shown = layer.current;
    if (!shown) {
      toasts.setHeld(false);
      return;
    }
    const place = () => toasts.setHeld(!placeClearOfDialogs(shown));
    place();
    const changes = new MutationObserver(place);
    changes.observe(document.body, { childList: true, subtree: true });
    window.addEventListener("resize", place);
    return () => {
      changes.disconnect();
      window.removeEventListener("resize", place);
    };
  }, [toasts, layer, state]);
}

/** Places the toast layer clear of the open dialogs; answers whether it can be seen. */
function placeClearOfDialogs(layer: HTMLElement): boolean {
  layer.style.removeProperty("--toast-room");
  delete layer.dataset.waiting;
  if (!document.querySelector(".modal-backdrop")) return true;
  const dialogs = [...document.querySelectorAll(".modal-backdrop > *")].map((dialog) => dialog.getBoundingClientRect());
  const toastBoxes = () => [layer, ...layer.querySelectorAll(".toast")].map((toast) => toast.getBoundingClientRect());
  const clear = () => toastBoxes().every((toast) => dialogs.every((dialog) => !overlaps(toast, dialog)));
  if (clear()) return true;
  const corner = window.innerWidth - layer.getBoundingClientRect().right;
  const room = window.innerWidth - Math.max(...dialogs.map((dialog) => dialog.right)) - DIALOG_GAP_PX - corner;
  if (room >= NARROWEST_TOAST_PX) {
    layer.style.setProperty("--toast-room", `${Math.floor(room)}px`);
    if (clear()) return true;
    layer.style.removeProperty("--toast-room");
  }
  layer.dataset.waiting = "";
  return false;
}

function overlaps(a: DOMRect, b: DOMRect): boolean {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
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
