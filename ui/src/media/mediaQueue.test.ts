import { createMediaQueue, createPageMediaQueue } from "./mediaQueue";
import { mediaRequester } from "./mediaContext";
import type { MediaPriority } from "./mediaQueue";

/** A resolver whose calls the test answers one by one. */
function heldResolver() {
  const calls: Array<{ url: string; answer: (value: string) => void; fail: () => void }> = [];
  const resolver = vi.fn(
    (url: string) =>
      new Promise<string>((resolve, reject) => {
        calls.push({ url, answer: resolve, fail: () => reject(new Error("refused")) });
      }),
  );
  return { resolver, calls };
}

const settle = async () => {
  for (let round = 0; round < 10; round += 1) await Promise.resolve();
};

test("ten thumbnails and a reader image: the earliest three visible start, the reader image before any favicon", async () => {
  const { resolver, calls } = heldResolver();
  const request = createMediaQueue(resolver, 3);
  const asked: Array<[string, MediaPriority]> = [
    ["favicon-1", "background"],
    ...Array.from({ length: 10 }, (_, index) => [`thumb-${index}`, "visible"] as [string, MediaPriority]),
    ["reader", "content"],
    ["favicon-2", "background"],
  ];
  for (const [url, priority] of asked) void request(url, priority);
  await settle();
  expect(calls.map((call) => call.url)).toEqual(["thumb-0", "thumb-1", "thumb-2"]);
  // Answering the oldest running call each time lets exactly one more start.
  for (let answered = 0; answered < asked.length; answered += 1) {
    expect(calls.length - answered).toBeLessThanOrEqual(3);
    calls[answered]!.answer(`kavri-media://${calls[answered]!.url}`);
    await settle();
  }
  const order = calls.map((call) => call.url);
  expect(order.indexOf("reader")).toBe(10);
  expect(order.slice(11)).toEqual(["favicon-1", "favicon-2"]);
});

test("one command per address while it waits or runs; a waiting request is promoted, a started one is not", async () => {
  const { resolver, calls } = heldResolver();
  const request = createMediaQueue(resolver, 1);
  const first = request("busy", "background");
  await settle();
  const favicon = request(" icon ", "background");
  const reader = request("icon", "content");
  void request("thumb", "visible");
  await settle();
  expect(reader).toBe(favicon);
  expect(calls.map((call) => call.url)).toEqual(["busy"]);
  calls[0]!.answer("a");
  await settle();
  // "icon" was raised to content but "thumb" is visible: thumb first, then icon.
  expect(calls.map((call) => call.url)).toEqual(["busy", "thumb"]);
  calls[1]!.answer("t");
  await settle();
  expect(calls.map((call) => call.url)).toEqual(["busy", "thumb", "icon"]);
  void request("icon", "visible");
  calls[2]!.answer("i");
  await expect(favicon).resolves.toBe("i");
  await expect(first).resolves.toBe("a");
  expect(resolver).toHaveBeenCalledTimes(3);
});

test("refusals answer empty, blank addresses ask nothing, and a settled address is asked again", async () => {
  const { resolver, calls } = heldResolver();
  const request = createMediaQueue(resolver, 3);
  await expect(request("   ")).resolves.toBe("");
  const refused = request("bad");
  await settle();
  calls[0]!.fail();
  await expect(refused).resolves.toBe("");
  const again = request("bad");
  await settle();
  expect(calls).toHaveLength(2);
  calls[1]!.answer("ok");
  await expect(again).resolves.toBe("ok");
  const throwing = createMediaQueue(() => {
    throw new Error("sync");
  }, 0);
  await expect(throwing("x")).resolves.toBe("");
});

test("at most three in flight whatever the number of images", async () => {
  let inFlight = 0;
  let peak = 0;
  const request = createMediaQueue(async (url) => {
    inFlight += 1;
    peak = Math.max(peak, inFlight);
    await new Promise((resolve) => setTimeout(resolve, 1));
    inFlight -= 1;
    return url;
  }, 3);
  const answers = await Promise.all(
    Array.from({ length: 40 }, (_, index) => request(`img-${index}`, index % 2 ? "visible" : "background")),
  );
  expect(answers).toHaveLength(40);
  expect(peak).toBe(3);
});

test("outside the desktop shell every request answers empty", async () => {
  const outside = mediaRequester(createPageMediaQueue(null));
  await expect(outside("https://example.com/a.png", { priority: "visible" })).resolves.toBe("");
  const requestMedia = mediaRequester(createPageMediaQueue(async (url) => `kavri-media://x/${url.length}`));
  await expect(requestMedia(" https://example.com/a.png ")).resolves.toBe("kavri-media://x/25");
});
