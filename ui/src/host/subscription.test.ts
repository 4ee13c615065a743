import { FakeHost } from "./fakeHost";
import { HostClient } from "./hostClient";
import { holdSubscription } from "./subscription";
import { SystemClock } from "../clock/clock";

test("a subscription dropped before it is ready unsubscribes once it is", async () => {
  const host = new FakeHost();
  const seen: unknown[] = [];
  const stop = holdSubscription(new HostClient(host, new SystemClock()).onArticleUrlChanged((url) => seen.push(url)));
  stop();
  await new Promise((resolve) => setTimeout(resolve, 0));
  host.emit("kavri://article-url-changed", "https://example.com/");
  expect(seen).toEqual([]);
});

test("a ready subscription delivers until stopped", async () => {
  const host = new FakeHost();
  const seen: unknown[] = [];
  const stop = holdSubscription(new HostClient(host, new SystemClock()).onArticleUrlChanged((url) => seen.push(url)));
  await new Promise((resolve) => setTimeout(resolve, 0));
  host.emit("kavri://article-url-changed", "a");
  stop();
  host.emit("kavri://article-url-changed", "b");
  expect(seen).toEqual(["a"]);
});
