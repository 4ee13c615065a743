// Closing must neither lose the last changes nor hang: each step has its own time-out, the save
// and the article browser's close run side by side, then the host is asked to exit and, when it
// does not answer in time, to destroy the window. A save the store refused is not passed over in
// silence: the user is asked whether to close without those changes, and may keep the window.

export type StepStatus = "completed" | "failed" | "timed-out";

export interface StepOutcome {
  readonly name: string;
  readonly status: StepStatus;
  readonly error?: unknown;
}

export interface CloseResult {
  readonly preparation: readonly [StepOutcome, StepOutcome];
  /** Null when the user chose to keep the window after the save failed. */
  readonly nativeClose: StepOutcome | null;
  readonly forceClose: StepOutcome | null;
  readonly closeRequested: boolean;
}

export interface CloseSteps {
  persist(): Promise<unknown>;
  closeEmbeddedBrowser(): Promise<unknown>;
  /** Asked when the save failed: true closes without the changes, false keeps the window. */
  confirmUnsavedClose?: (error: unknown) => Promise<boolean>;
  /** Runs once the close is certain to go on, just before the exit is asked for. */
  beforeNativeClose?: () => void;
  closeNativeWindow(): Promise<unknown>;
  forceCloseNativeWindow?: () => Promise<unknown>;
}

export interface CloseTimeouts {
  readonly persistenceTimeoutMs: number;
  readonly browserTimeoutMs: number;
  readonly nativeTimeoutMs: number;
  readonly forceTimeoutMs: number;
}

export const DEFAULT_CLOSE_TIMEOUTS: CloseTimeouts = {
  persistenceTimeoutMs: 1600,
  browserTimeoutMs: 700,
  nativeTimeoutMs: 900,
  forceTimeoutMs: 500,
};

/** The step's outcome or its time-out, whichever comes first; a late step is left running. */
export function runBoundedStep(name: string, step: () => Promise<unknown>, timeoutMs: number): Promise<StepOutcome> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ name, status: "timed-out" }), Math.max(0, timeoutMs));
    let running: Promise<unknown>;
    try {
      running = Promise.resolve(step());
    } catch (error) {
      running = Promise.reject(error);
    }
    running.then(
      () => {
        clearTimeout(timer);
        resolve({ name, status: "completed" });
      },
      (error: unknown) => {
        clearTimeout(timer);
        resolve({ name, status: "failed", error });
      },
    );
  });
}

export async function runCloseSequence(
  steps: CloseSteps,
  timeouts: CloseTimeouts = DEFAULT_CLOSE_TIMEOUTS,
): Promise<CloseResult> {
  const preparation = (await Promise.all([
    runBoundedStep("persist", steps.persist, timeouts.persistenceTimeoutMs),
    runBoundedStep("embedded-browser", steps.closeEmbeddedBrowser, timeouts.browserTimeoutMs),
  ])) as [StepOutcome, StepOutcome];
  const [persisted] = preparation;
  if (persisted.status === "failed" && steps.confirmUnsavedClose && !(await steps.confirmUnsavedClose(persisted.error))) {
    return { preparation, nativeClose: null, forceClose: null, closeRequested: false };
  }
  steps.beforeNativeClose?.();
  const nativeClose = await runBoundedStep("native-close", steps.closeNativeWindow, timeouts.nativeTimeoutMs);
  if (nativeClose.status === "completed" || !steps.forceCloseNativeWindow) {
    return { preparation, nativeClose, forceClose: null, closeRequested: nativeClose.status === "completed" };
  }
  const forceClose = await runBoundedStep("force-close", steps.forceCloseNativeWindow, timeouts.forceTimeoutMs);
  return { preparation, nativeClose, forceClose, closeRequested: forceClose.status === "completed" };
}
