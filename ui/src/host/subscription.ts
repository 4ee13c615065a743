// Host subscriptions resolve their unsubscribe function later; a component torn down before that
// must still unsubscribe, as soon as the function arrives.

import type { Unlisten } from "./api";

export function holdSubscription(subscribing: Promise<Unlisten>): Unlisten {
  let stop: Unlisten | null = null;
  let cancelled = false;
  subscribing.then(
    (unlisten) => {
      if (cancelled) unlisten();
      else stop = unlisten;
    },
    (error: unknown) => console.error("Не удалось подписаться на событие приложения", error),
  );
  return () => {
    cancelled = true;
    stop?.();
    stop = null;
  };
}
