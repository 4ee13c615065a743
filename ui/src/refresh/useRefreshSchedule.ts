import { useEffect, useState } from "react";
import type { Snapshot } from "../library/records";
import type { Refresher } from "./refreshAll";
import type { Clock } from "../clock/clock";
import { RefreshScheduler, browserEnvironment } from "./refreshSchedule";

/**
 * Runs the automatic refreshes once the library has loaded; set up again whenever the number of
 * subscribed feeds or the periodic settings change.
 */
export function useRefreshSchedule(refresher: Refresher, library: Snapshot, loaded: boolean, clock: Clock): void {
  const [scheduler, setScheduler] = useState<RefreshScheduler | null>(null);
  useEffect(() => {
    if (!loaded || scheduler) return;
    // The start-up choice as it was when the library loaded.
    setScheduler(
      new RefreshScheduler(
        browserEnvironment(clock),
        () => void refresher.refreshAll({ automatic: true }),
        library.ui.refreshFeedsOnStartup,
      ),
    );
  }, [loaded, scheduler, refresher, library.ui.refreshFeedsOnStartup, clock]);
  const feedCount = library.feeds.reduce((count, feed) => count + (feed.subscribed ? 1 : 0), 0);
  const { periodicRefreshEnabled: periodic, refreshIntervalMinutes: intervalMinutes } = library.ui;
  useEffect(() => {
    if (!scheduler) return;
    scheduler.configure({ feedCount, periodic, intervalMinutes });
    return () => scheduler.stop();
  }, [scheduler, feedCount, periodic, intervalMinutes]);
}
