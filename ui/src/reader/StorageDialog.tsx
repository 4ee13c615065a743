// The data dialog as far as it is built: its title bar, the cache section and its error box. The
// backup, OPML and database sections join it in their own folders.

import { useSyncExternalStore } from "react";
import type { Texts } from "../texts/useTexts";
import type { CacheBudget } from "./cacheBudget";
import { CacheConfirmationDialog, CacheSection } from "./CacheSection";

export interface StorageDialogProps {
  readonly texts: Texts;
  readonly cache: CacheBudget;
  readonly limitMb: number;
}

export function StorageDialog({ texts, cache, limitMb }: StorageDialogProps) {
  const state = useSyncExternalStore(cache.subscribe, cache.get);
  if (!state.dialogOpen) return null;
  const { t } = texts;
  const busy = state.operation !== "";
  return (
    <>
      <div className="modal-backdrop">
        <div
          className="dialog data-dialog"
          role="dialog"
          aria-modal="true"
          aria-labelledby="data-dialog-title"
          onKeyDown={(event) => {
            if (event.key !== "Escape" || state.confirmation !== "") return;
            event.stopPropagation();
            cache.closeDialog();
          }}
        >
          <header className="dialog-title">
            <span id="data-dialog-title">
              <span aria-hidden="true">▣ </span>
              {t("ДАННЫЕ И ХРАНЕНИЕ")}
            </span>
            <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={() => cache.closeDialog()}>
              ×
            </button>
          </header>
          <div className="data-dialog-body">
            {state.error !== "" ? (
              <p className="error-box" role="alert">
                <b aria-hidden="true">!</b> {state.error}
              </p>
            ) : null}
            <CacheSection texts={texts} cache={cache} state={state} limitMb={limitMb} busy={false} />
          </div>
        </div>
      </div>
      {state.confirmation !== "" ? (
        <CacheConfirmationDialog
          texts={texts}
          kind={state.confirmation}
          busy={busy}
          onClose={() => cache.closeConfirmation()}
          onConfirm={() => void (state.confirmation === "cache" ? cache.clearCache() : cache.deleteSiteData())}
        />
      ) : null}
    </>
  );
}
