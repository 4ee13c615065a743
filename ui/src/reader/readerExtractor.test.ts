// @vitest-environment jsdom
import { PIPELINE_ERRORS, readerErrorText } from "./readerPipeline";
import { READER_EXTRACTION_BOUND_MS, ReaderExtractionFailure, readerExtractor } from "./readerExtractor";
import type { ReaderWorker } from "./readerExtractor";
import { answerReaderJob } from "./readerWorkerMessages";

const words = (count: number) => Array.from({ length: count }, (_, index) => `word${index % 10}`).join(" ");
const PAGE = `<html><head><title>Bound</title></head><body><article><p>${words(120)}</p></article></body></html>`;
const NOW = new Date("2026-06-01T00:00:00Z");

/** A worker that records what it is given and answers only when the test says so. */
class HeldWorker implements ReaderWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  onmessageerror: ((event: MessageEvent) => void) | null = null;
  readonly posted: unknown[] = [];
  terminated = false;
  postMessage(message: unknown): void {
    this.posted.push(message);
  }
  terminate(): void {
    this.terminated = true;
  }
  answer(data: unknown): void {
    this.onmessage?.({ data } as MessageEvent);
  }
}

function setup() {
  const workers: HeldWorker[] = [];
  const timers: Array<{ run: () => void; ms: number; cleared: boolean }> = [];
  const extract = readerExtractor({
    startWorker: () => {
      const worker = new HeldWorker();
      workers.push(worker);
      return worker;
    },
    setTimer: (run, ms) => {
      const timer = { run, ms, cleared: false };
      timers.push(timer);
      return timer;
    },
    clearTimer: (timer) => {
      (timer as { cleared: boolean }).cleared = true;
    },
  });
  return { extract, workers, timers };
}

describe("the reader worker bounds Readability", () => {
  test("a worker that never answers is ended at the bound, and the reader shows its own text", async () => {
    const { extract, workers, timers } = setup();
    const result = extract(PAGE, "https://site.example/a", "", NOW);
    await vi.waitFor(() => expect(timers.map((timer) => timer.ms)).toEqual([READER_EXTRACTION_BOUND_MS]));
    expect(workers[0]!.terminated).toBe(false);
    timers[0]!.run();
    const error = await result.catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(ReaderExtractionFailure);
    expect(workers[0]!.terminated).toBe(true);
    expect(readerErrorText("en", error)).toBe("Could not extract the full article text.");
    expect(readerErrorText("ru", error)).toBe("Не удалось выделить полный текст этой статьи.");
    // An answer after the bound changes nothing.
    workers[0]!.answer(answerReaderJob(workers[0]!.posted[0]));
  });

  test("the worker's answer makes the copy; the worker stays for the next page, one page at a time", async () => {
    const { extract, workers, timers } = setup();
    const first = extract(PAGE, "https://site.example/a", "", NOW);
    const second = extract(PAGE, "https://site.example/b", "", NOW);
    await vi.waitFor(() => expect(workers[0]?.posted).toHaveLength(1));
    const job = workers[0]!.posted[0] as { markup: string; url: string };
    expect(job.url).toBe("https://site.example/a");
    expect(job.markup).toContain('<base href="https://site.example/a"');
    workers[0]!.answer(answerReaderJob(job));
    const copy = await first;
    expect(copy).toMatchObject({ title: "Bound", finalUrl: "https://site.example/a", fetchedAt: NOW.toISOString() });
    expect(copy.html).toContain("word9");
    expect(timers[0]!.cleared).toBe(true);
    // The second page goes to the same worker once the first is done, with a bound of its own.
    await vi.waitFor(() => expect(workers[0]!.posted).toHaveLength(2));
    expect(timers).toHaveLength(2);
    workers[0]!.answer(answerReaderJob(workers[0]!.posted[1]));
    expect((await second).finalUrl).toBe("https://site.example/b");
    expect(workers).toHaveLength(1);
    expect(workers[0]!.terminated).toBe(false);
  });

  test("after a worker is ended at the bound, the next page gets a new one", async () => {
    const { extract, workers, timers } = setup();
    const stuck = extract(PAGE, "https://site.example/a", "", NOW);
    const next = extract(PAGE, "https://site.example/b", "", NOW);
    await vi.waitFor(() => expect(timers).toHaveLength(1));
    timers[0]!.run();
    await expect(stuck).rejects.toBeInstanceOf(ReaderExtractionFailure);
    await vi.waitFor(() => expect(workers).toHaveLength(2));
    expect(workers[0]!.terminated).toBe(true);
    workers[1]!.answer(answerReaderJob(workers[1]!.posted[0]));
    expect((await next).finalUrl).toBe("https://site.example/b");
  });

  test.each([
    ["an error event", (worker: HeldWorker) => worker.onerror?.({ message: "load failed" } as ErrorEvent)],
    ["an unreadable message", (worker: HeldWorker) => worker.onmessageerror?.({} as MessageEvent)],
    ["an answer of another shape", (worker: HeldWorker) => worker.answer({ article: { content: 1 } })],
    ["no answer object at all", (worker: HeldWorker) => worker.answer("done")],
  ])("%s ends the worker with the reader's own text", async (_name, fail) => {
    const { extract, workers, timers } = setup();
    const result = extract(PAGE, "https://site.example/a", "", NOW);
    await vi.waitFor(() => expect(workers).toHaveLength(1));
    fail(workers[0]!);
    const error = await result.catch((reason: unknown) => reason);
    expect(readerErrorText("en", error)).toBe("Could not extract the full article text.");
    expect(workers[0]!.terminated).toBe(true);
    expect(timers[0]!.cleared).toBe(true);
  });

  test("a worker that cannot start fails the extraction the same way", async () => {
    const extract = readerExtractor({
      startWorker: () => {
        throw new Error("no workers here");
      },
    });
    const error = await extract(PAGE, "https://site.example/a", "", NOW).catch((reason: unknown) => reason);
    expect(readerErrorText("en", error)).toBe("Could not extract the full article text.");
  });

  test("Readability finding nothing, or failing, is told as before", async () => {
    const { extract, workers } = setup();
    const none = extract(PAGE, "https://site.example/a", "", NOW);
    await vi.waitFor(() => expect(workers[0]?.posted).toHaveLength(1));
    workers[0]!.answer({ article: null });
    await expect(none).rejects.toThrow(PIPELINE_ERRORS.noArticle);
    const failed = extract(PAGE, "https://site.example/a", "", NOW);
    await vi.waitFor(() => expect(workers[0]!.posted).toHaveLength(2));
    workers[0]!.answer({ error: "Readability stumbled" });
    await expect(failed).rejects.toThrow("Readability stumbled");
    // A failure Readability reports is an answer: the worker stays.
    expect(workers).toHaveLength(1);
    expect(workers[0]!.terminated).toBe(false);
  });

  test("a page refused before Readability starts no worker", async () => {
    const { extract, workers } = setup();
    await expect(extract("  \n", "https://site.example/a", "", NOW)).rejects.toThrow(PIPELINE_ERRORS.empty);
    expect(workers).toEqual([]);
  });
});
