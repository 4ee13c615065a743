import { afterDrawnFrame } from "./afterDrawnFrame";

// Frames run by hand: each call of frame() runs the callbacks asked for before it.
function installFrames() {
  let next = 1;
  let waiting = new Map<number, FrameRequestCallback>();
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    waiting.set(next, callback);
    return next++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => waiting.delete(id));
  return () => {
    const due = waiting;
    waiting = new Map();
    for (const callback of due.values()) callback(0);
  };
}

afterEach(() => vi.unstubAllGlobals());

describe("afterDrawnFrame", () => {
  test("starts the work in the frame after the next one, and its stop stops the work", () => {
    const frame = installFrames();
    const events: string[] = [];
    const stop = afterDrawnFrame(() => {
      events.push("started");
      return () => events.push("stopped");
    });
    frame();
    expect(events).toEqual([]);
    frame();
    expect(events).toEqual(["started"]);
    stop();
    expect(events).toEqual(["started", "stopped"]);
  });

  test.each([0, 1])("stopped after %i frames, the work never starts", (frames) => {
    const frame = installFrames();
    const start = vi.fn(() => () => undefined);
    const stop = afterDrawnFrame(start);
    for (let index = 0; index < frames; index += 1) frame();
    stop();
    frame();
    frame();
    expect(start).not.toHaveBeenCalled();
  });

  test("without frames the work starts at once", () => {
    vi.stubGlobal("requestAnimationFrame", undefined);
    const start = vi.fn(() => () => undefined);
    afterDrawnFrame(start);
    expect(start).toHaveBeenCalledTimes(1);
  });
});
