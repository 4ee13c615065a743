import { useSyncExternalStore } from "react";
import type { AppRuntime } from "./appRuntime";
import type { Snapshot } from "../library/records";

export function useLibrary(runtime: AppRuntime): Snapshot {
  return useSyncExternalStore(runtime.store.subscribeDrawn, runtime.store.drawn);
}

export interface BootState {
  readonly bootFinished: boolean;
  readonly libraryLoaded: boolean;
}

const states = new WeakMap<AppRuntime, BootState>();

function bootState(runtime: AppRuntime): BootState {
  const current = states.get(runtime);
  const { bootFinished, libraryLoaded } = runtime.persistence;
  if (current && current.bootFinished === bootFinished && current.libraryLoaded === libraryLoaded) return current;
  const next = { bootFinished, libraryLoaded };
  states.set(runtime, next);
  return next;
}

export function useBootState(runtime: AppRuntime): BootState {
  return useSyncExternalStore(runtime.persistence.subscribe, () => bootState(runtime));
}
