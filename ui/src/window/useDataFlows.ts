// The window's data flows as React follows them: the data dialog with its automatic backup, the
// full reset, the database's place, and the content blocker's status for the settings dialog;
// Escape closes the reset question on its own and the data dialog with the other dialogs.

import { useEffect } from "react";
import type { Locale } from "../library/records";
import { useRuntime } from "./runtimeContext";
import { useDataDialog } from "../data/useDataDialog";
import { useStorage } from "../storage/useStorage";
import { useFullReset, useResetFailureNotice } from "../storage/resetServices";
import { useContentBlocker } from "../site/useSiteMode";
import type { EscapeLayers } from "../feedback/escapeLayers";

/** After the external-link question and the confirmation: the destructive reset question. */
const DESTRUCTIVE_RANK = 30;

export function useDataFlows(
  bootFinished: boolean,
  locale: Locale,
  dialogs: { readonly escapeLayers: EscapeLayers; readonly settingsOpen: boolean },
) {
  const runtime = useRuntime();
  const { data, cache, reset, storage, blocker } = runtime;
  const dataOpen = useDataDialog(data, runtime);
  const resetState = useFullReset(reset);
  useResetFailureNotice(bootFinished, data.showCarriedFailure);

  // The data dialog and the reset question close on Escape wherever the focus is, as the other
  // dialogs do: the question on its own before anything else, the data dialog with the rest.
  const { escapeLayers } = dialogs;
  useEffect(() => {
    if (!dataOpen) return;
    return escapeLayers.addTogether(() => {
      if (data.closeDialog()) cache.closeDialog();
    });
  }, [dataOpen, escapeLayers, data, cache]);
  useEffect(() => {
    if (!resetState.open) return;
    return escapeLayers.addFirst(DESTRUCTIVE_RANK, () => {
      reset.closeResetDialog();
      return true;
    });
  }, [resetState.open, escapeLayers, reset]);

  const storageState = useStorage(storage, runtime, bootFinished, locale);
  const filterLists = useContentBlocker(blocker);
  const { refreshStatusForSettings } = filterLists;
  // Each opening asks the host for the content blocker's status once more.
  useEffect(() => {
    if (dialogs.settingsOpen) refreshStatusForSettings();
  }, [dialogs.settingsOpen, refreshStatusForSettings]);

  return { dataOpen, resetState, storageState, filterLists };
}
