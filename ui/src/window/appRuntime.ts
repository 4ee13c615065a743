// The page's long-lived services, made once per page load and shared by the components.

import type { ShellApi } from "../host/api";
import { HostClient } from "../host/hostClient";
import { SystemClock } from "../clock/clock";
import type { Clock } from "../clock/clock";
import { WindowControls } from "../host/windowControls";
import { CloseRequestHook } from "../host/closeRequest";
import { LibraryStore } from "../library/libraryStore";
import { PersistenceDriver } from "../persistence/persistenceDriver";
import { readVisualBootstrap } from "../bootstrap/visualBootstrap";
import { defaultUiSettings } from "../library/uiSettings";
import { DEFAULT_BACKUP } from "../library/records";
import type { Locale, Snapshot } from "../library/records";
import { Toasts } from "../feedback/toasts";
import { Confirmations } from "../feedback/confirmation";
import { createActionRegistry } from "../actions/menus";
import type { ActionRegistry } from "../actions/registry";

export interface AppRuntime {
  readonly shell: ShellApi | null;
  /** The page's one clock: every service that reads the time is given this one. */
  readonly clock: Clock;
  readonly client: HostClient;
  readonly store: LibraryStore;
  readonly persistence: PersistenceDriver;
  readonly windowControls: WindowControls;
  readonly closeHook: CloseRequestHook;
  readonly toasts: Toasts;
  readonly confirmations: Confirmations;
  readonly actions: ActionRegistry;
}

/** The library before the load: defaults, seeded with the appearance of the last run. */
export function seededSnapshot(): Snapshot {
  const record = readVisualBootstrap();
  const ui = {
    ...defaultUiSettings(record.locale),
    fontChoice: record.fontChoice,
    systemFontFamily: record.systemFontFamily,
    ...(record.scheme.startsWith("light-") ? { lightScheme: record.scheme } : {}),
    ...(record.scheme.startsWith("dark-") ? { darkScheme: record.scheme } : {}),
  };
  return { folders: [], feeds: [], articles: [], theme: record.theme, backup: DEFAULT_BACKUP, ui };
}

/** CLOCK is the system's; window tests that set the time give their own. */
export function createAppRuntime(shell: ShellApi | null, clock: Clock = new SystemClock()): AppRuntime {
  const store = new LibraryStore(seededSnapshot());
  let locale: Locale = store.get().ui.locale;
  store.subscribe(() => {
    locale = store.get().ui.locale;
  });
  const client = new HostClient(shell, clock, () => locale);
  return {
    shell,
    clock,
    client,
    store,
    persistence: new PersistenceDriver(client, store, clock),
    windowControls: new WindowControls(shell?.window ?? null, clock),
    closeHook: new CloseRequestHook(),
    toasts: new Toasts(),
    confirmations: new Confirmations(),
    actions: createActionRegistry(),
  };
}
