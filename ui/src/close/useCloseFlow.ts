// The close flow as the window runs it: once at a time, behind the closing overlay, from the close
// button, the Exit entry, Alt+F4 or the window manager's close request. A close that did not go
// through gives the window back with a toast. When the last changes could not be saved the user is
// asked first; the shutdown watchdog is armed only once the close is certain, since it would end
// the program under that question.

import { useCallback, useEffect, useRef, useState } from "react";
import type { Toasts } from "../feedback/toasts";
import type { Texts } from "../texts/useTexts";
import type { Confirmations } from "../feedback/confirmation";
import type { ShellApi } from "../host/api";
import type { CloseRequestHook } from "../host/closeRequest";
import type { HostClient } from "../host/hostClient";
import { holdSubscription } from "../host/subscription";
import type { PersistenceDriver } from "../persistence/persistenceDriver";
import { runCloseSequence } from "./closeFlow";
import { failureCause } from "../persistence/writeFailureNotice";

export interface CloseFlowServices {
  readonly shell: ShellApi | null;
  readonly client: HostClient;
  readonly persistence: PersistenceDriver;
  readonly closeHook: CloseRequestHook;
  readonly toasts: Toasts;
  readonly confirmations: Pick<Confirmations, "askConfirmation">;
}

export interface CloseFlow {
  /** True from the start of a close until it failed. */
  readonly closing: boolean;
  readonly startClose: () => Promise<void>;
}

// The overlay gets one frame to appear before the saving starts (or 80 ms without frames).
const nextFrame = () =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, 80);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });

export function useCloseFlow(
  services: CloseFlowServices,
  t: Texts["t"],
  closeEmbeddedBrowser: () => Promise<void> = async () => undefined,
): CloseFlow {
  const [closing, setClosing] = useState(false);
  const running = useRef(false);

  const startClose = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    const { client, persistence, closeHook, confirmations } = services;
    setClosing(true);
    await nextFrame();
    const result = await runCloseSequence({
      persist: () => persistence.persistNow(),
      closeEmbeddedBrowser,
      confirmUnsavedClose: async (error) => {
        setClosing(false);
        const close = await confirmations.askConfirmation({
          title: t("ИЗМЕНЕНИЯ НЕ СОХРАНЕНЫ"),
          message: t(
            "Последние изменения не удалось записать в локальную базу:\n{cause}\n\nЕсли закрыть KAVRI сейчас, они будут потеряны.",
            {
              cause: failureCause(error),
            },
          ),
          confirmLabel: t("ЗАКРЫТЬ БЕЗ СОХРАНЕНИЯ"),
          danger: true,
        });
        if (close) setClosing(true);
        return close;
      },
      beforeNativeClose: () => client.armShutdownWatchdog(),
      closeNativeWindow: () => client.exitApplication(),
      forceCloseNativeWindow: () => {
        closeHook.beginForcedClose();
        return client.forceCloseMainWindow();
      },
    });
    for (const step of result.preparation) {
      if (step.status !== "completed") console.warn(`[kavri:close] ${step.name}: ${step.status}`, step.error ?? "");
    }
    if (result.closeRequested) return;
    if (result.nativeClose === null) {
      // The user kept the window: the notice of the failed save stays until a write goes through.
      running.current = false;
      setClosing(false);
      return;
    }
    console.error("[kavri:close] Главное окно не удалось закрыть", {
      nativeClose: result.nativeClose,
      forceClose: result.forceClose,
    });
    closeHook.endForcedClose();
    running.current = false;
    setClosing(false);
    services.toasts.showToast(t("Не удалось закрыть приложение. Повторите попытку."));
  }, [services, t, closeEmbeddedBrowser]);

  useEffect(() => holdSubscription(services.closeHook.install(services.shell, () => void startClose())), [services, startClose]);

  return { closing, startClose };
}
