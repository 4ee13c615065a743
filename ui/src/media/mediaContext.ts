// The page's image queue as the components reach it: made with the page's services and handed
// down by the window; without one (outside the desktop shell) every image answers empty.

import { createContext, useContext, useMemo } from "react";
import type { MediaPriority, MediaRequest } from "./mediaQueue";

export const MediaQueueContext = createContext<MediaRequest | null>(null);

export type RequestMedia = (url: string, options?: { priority?: MediaPriority }) => Promise<string>;

/** Asks QUEUE for an address, or answers empty when there is no queue or no address. */
export function mediaRequester(queue: MediaRequest | null): RequestMedia {
  return (url, options = {}) => {
    const address = url.trim();
    if (address === "" || !queue) return Promise.resolve("");
    return queue(address, options.priority ?? "background");
  };
}

export function useRequestMedia(): RequestMedia {
  const queue = useContext(MediaQueueContext);
  return useMemo(() => mediaRequester(queue), [queue]);
}
