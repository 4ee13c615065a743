import { useEffect } from "react";
import type { Snapshot } from "../library/records";
import type { RefreshScheduler } from "./refreshSchedule";

/**
 * Hands the page's refresh scheduler (made with the page's other services) what it runs by: the
 * start-up choice once the library has loaded, then the number of subscribed feeds and the
 * periodic settings whenever they change. Nothing runs before the load or after the window goes.
 */
export function useRefreshSchedule(scheduler: RefreshScheduler, library: Snapshot, loaded: boolean): void {
  const { refreshFeedsOnStartup } = library.ui;
  useEffect(() => {
    if (loaded) scheduler.begin(refreshFeedsOnStartup);
  }, [loaded, scheduler, refreshFeedsOnStartup]);
  const feedCount = library.feeds.reduce((count, feed) => count + (feed.subscribed ? 1 : 0), 0);
  const { periodicRefreshEnabled: periodic, refreshIntervalMinutes: intervalMinutes } = library.ui;
  useEffect(() => {
    if (!loaded) return;
    scheduler.configure({ feedCount, periodic, intervalMinutes });
    return () => scheduler.stop();
  }, [loaded, scheduler, feedCount, periodic, intervalMinutes]);
}
