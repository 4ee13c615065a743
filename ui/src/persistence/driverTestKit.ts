// What the persistence driver's tests share: a store seeded through the stand-in host, a driver
// started over it, the change sets it sent and articles newest first.
import { FakeHost } from "../host/fakeHost";
import { HostClient } from "../host/hostClient";
import { LibraryStore } from "../library/libraryStore";
import { makeArticle, makeSnapshot } from "../library/testRecords";
import type { Article, Snapshot } from "../library/records";
import type { PersistedChanges } from "./changeSet";
import { PersistenceDriver } from "./persistenceDriver";
import { SystemClock } from "../clock/clock";

export function newestFirst(count: number, feedId: string, extra: (index: number) => Partial<Article> = () => ({})): Article[] {
  return Array.from({ length: count }, (_, index) =>
    makeArticle(`${feedId}:${index}`, feedId, {
      publishedAt: new Date(Date.UTC(2024, 0, 1) - index * 60_000).toISOString(),
      content: `body ${index}`,
      ...extra(index),
    }),
  );
}

export async function seed(host: FakeHost, state: Snapshot): Promise<void> {
  await host.invoke("save_persisted_state", { state });
  host.calls.length = 0;
}

export async function start(host: FakeHost) {
  const store = new LibraryStore(makeSnapshot());
  const client = new HostClient(host, new SystemClock());
  const driver = new PersistenceDriver(client, store, new SystemClock(), {
    prefersDark: () => true,
  });
  const outcome = await driver.startupLoad();
  return { store, driver, outcome, client };
}

export function changesSent(host: FakeHost): PersistedChanges[] {
  return host.callsOf("apply_persisted_changes").map((call) => call.args!.changes as PersistedChanges);
}

/** Fake timers (the driver's quiet period) and a quiet console.error around each test. */
export function eachDriverTest(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
}
