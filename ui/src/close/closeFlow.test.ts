import { runBoundedStep, runCloseSequence } from "./closeFlow";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const never = () => new Promise<never>(() => undefined);

test("a bounded step answers its outcome or its time-out", async () => {
  const done = runBoundedStep("a", async () => 1, 100);
  const failed = runBoundedStep("b", () => Promise.reject("no"), 100);
  const late = runBoundedStep("c", never, -5);
  await vi.advanceTimersByTimeAsync(1);
  await expect(done).resolves.toEqual({ name: "a", status: "completed" });
  await expect(failed).resolves.toEqual({ name: "b", status: "failed", error: "no" });
  await expect(late).resolves.toEqual({ name: "c", status: "timed-out" });
});

test("a hanging save and exit: 1.6 s, then 0.9 s, then the forced close", async () => {
  const order: string[] = [];
  const result = runCloseSequence({
    persist: never,
    closeEmbeddedBrowser: async () => void order.push("browser"),
    closeNativeWindow: () => (order.push("exit"), never()),
    forceCloseNativeWindow: async () => void order.push("force"),
  });
  await vi.advanceTimersByTimeAsync(1599);
  expect(order).toEqual(["browser"]);
  await vi.advanceTimersByTimeAsync(1);
  expect(order).toEqual(["browser", "exit"]);
  await vi.advanceTimersByTimeAsync(900);
  const outcome = await result;
  expect(order).toEqual(["browser", "exit", "force"]);
  expect(outcome.preparation.map((step) => step.status)).toEqual(["timed-out", "completed"]);
  expect(outcome.nativeClose?.status).toBe("timed-out");
  expect(outcome.closeRequested).toBe(true);
});

test("without a force step a failed exit is reported as not requested", async () => {
  const result = runCloseSequence({
    persist: async () => undefined,
    closeEmbeddedBrowser: async () => undefined,
    closeNativeWindow: () => Promise.reject("refused"),
  });
  await vi.advanceTimersByTimeAsync(1);
  await expect(result).resolves.toMatchObject({ forceClose: null, closeRequested: false });
});

test.each([
  { answer: false, order: ["ask disk full"], closeRequested: false },
  { answer: true, order: ["ask disk full", "arm", "exit"], closeRequested: true },
])(
  "a failed save asks first; answered $answer, the exit follows only when the user agreed",
  async ({ answer, order, closeRequested }) => {
    const seen: string[] = [];
    const outcome = await runCloseSequence({
      persist: async () => Promise.reject("disk full"),
      closeEmbeddedBrowser: async () => undefined,
      confirmUnsavedClose: async (error) => {
        seen.push(`ask ${String(error)}`);
        return answer;
      },
      beforeNativeClose: () => void seen.push("arm"),
      closeNativeWindow: async () => void seen.push("exit"),
    });
    expect(seen).toEqual(order);
    expect(outcome.closeRequested).toBe(closeRequested);
  },
);

test("a save that only timed out is not asked about: it may still land", async () => {
  vi.useFakeTimers();
  const seen: string[] = [];
  const result = runCloseSequence({
    persist: () => new Promise(() => undefined),
    closeEmbeddedBrowser: async () => undefined,
    confirmUnsavedClose: async () => {
      seen.push("ask");
      return false;
    },
    closeNativeWindow: async () => void seen.push("exit"),
  });
  await vi.advanceTimersByTimeAsync(1600);
  expect((await result).closeRequested).toBe(true);
  expect(seen).toEqual(["exit"]);
  vi.useRealTimers();
});
