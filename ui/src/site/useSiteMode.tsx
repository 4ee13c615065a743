// Site mode in the window: the browser's events for as long as the window shows, what covers the
// stage, the content blocker's start-up request, Escape for the external-link question, and that
// question's dialog.

import { useEffect, useSyncExternalStore } from "react";
import type { ContentBlockerStatus } from "../host/hostClient";
import type { EscapeLayers } from "../feedback/escapeLayers";
import type { Texts } from "../texts/useTexts";
import type { ContentBlockerController } from "./contentBlockerClient";
import type { SiteController } from "./siteController";
import { ExternalLinkDialog } from "./ExternalLinkDialog";

/** Escape answers the external-link question before any other dialog's Escape. */
const EXTERNAL_LINK_RANK = 10;

export interface SiteModeWindow {
  /** Anything over the stage: a dialog, the closing overlay, a picker, a menu over the toolbar. */
  readonly overlayOpen: boolean;
  /** A dialog, the closing overlay, the scheme picker or the calendar: the stage says it is paused. */
  readonly dialogOpen: boolean;
  readonly escapeLayers: EscapeLayers;
  readonly bootFinished: boolean;
  readonly locale: string;
}

export function useSiteMode(site: SiteController, blocker: ContentBlockerController, window: SiteModeWindow): void {
  useEffect(() => site.start(), [site]);
  useEffect(() => site.setOverlay(window.overlayOpen, window.dialogOpen), [site, window.overlayOpen, window.dialogOpen]);
  const { bootFinished, locale, escapeLayers } = window;
  useEffect(() => {
    if (bootFinished) void blocker.startUp();
  }, [blocker, bootFinished, locale]);
  useEffect(() => () => blocker.dispose(), [blocker]);
  useEffect(
    () =>
      escapeLayers.addFirst(EXTERNAL_LINK_RANK, () => {
        if (!site.get().externalOffer) return false;
        site.dropExternalLink();
        return true;
      }),
    [escapeLayers, site],
  );
}

export function ExternalLinkLayer({ texts, site }: { texts: Texts; site: SiteController }) {
  const state = useSyncExternalStore(site.subscribe, site.get);
  if (!state.externalOffer) return null;
  return (
    <ExternalLinkDialog
      texts={texts}
      offer={state.externalOffer}
      onOpenExternal={site.openExternalLink}
      onOpenInside={site.openLinkInside}
      onDrop={site.dropExternalLink}
    />
  );
}

/** The main window's content-blocker state, for the settings dialog's status block. */
export interface ContentBlockerView {
  readonly status: ContentBlockerStatus;
  readonly updating: boolean;
  readonly filterError: string;
  updateFiltersNow(): void;
  refreshStatusForSettings(): void;
}

export function useContentBlocker(blocker: ContentBlockerController): ContentBlockerView {
  const state = useSyncExternalStore(blocker.subscribe, blocker.get);
  return {
    status: state.status,
    updating: state.updating,
    filterError: state.filterError,
    updateFiltersNow: blocker.updateFiltersNow,
    refreshStatusForSettings: blocker.refreshStatusForSettings,
  };
}
