// The filter-list state that the settings dialog shows: the content blocker's status, asked again
// each time the dialog opens, and the forced update behind its button with the failure line.

import { useCallback, useRef, useState } from "react";
import { BUILTIN_CONTENT_BLOCKER_STATUS } from "../host/hostClient";
import type { ContentBlockerStatus, HostClient } from "../host/hostClient";
import type { Toasts } from "../feedback/toasts";
import type { Locale } from "../library/records";
import { errorMessage, translate } from "../texts/translate";

const UPDATE_FAILED = "Не удалось обновить списки фильтрации.";

export interface SettingsFilterLists {
  readonly status: ContentBlockerStatus;
  readonly updating: boolean;
  readonly filterError: string;
  readonly refreshStatusForSettings: () => void;
  readonly updateFiltersNow: () => void;
}

export function useSettingsFilterLists(client: HostClient, toasts: Toasts, locale: () => Locale): SettingsFilterLists {
  const [status, setStatus] = useState<ContentBlockerStatus>(BUILTIN_CONTENT_BLOCKER_STATUS);
  const [updating, setUpdating] = useState(false);
  const [filterError, setFilterError] = useState("");
  const running = useRef(false);

  const refreshStatusForSettings = useCallback(() => {
    client.contentBlockerStatus().then(setStatus, () => undefined);
  }, [client]);

  const updateFiltersNow = useCallback(() => {
    if (running.current) return;
    running.current = true;
    setUpdating(true);
    setFilterError("");
    client
      .updateContentBlockerFilters(true)
      .then(
        (next) => {
          setStatus(next);
          toasts.showToast(translate(locale(), "Фильтры рекламы обновлены"));
        },
        (error: unknown) => {
          console.error("Не удалось обновить списки фильтрации KAVRI", error);
          setFilterError(errorMessage(locale(), error, UPDATE_FAILED));
        },
      )
      .finally(() => {
        running.current = false;
        setUpdating(false);
      });
  }, [client, toasts, locale]);

  return { status, updating, filterError, refreshStatusForSettings, updateFiltersNow };
}
