// Window controls run one after another through one chain, so a minimise never races a maximise
// that is still waiting for the window manager to settle.

import type { ShellWindow } from "./api";
import type { Clock } from "../clock/clock";

export type WindowControl = "minimize" | "toggleMaximize";

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const POLL_MS = 20;
const SETTLE_LIMIT_MS = 900;

export class WindowControls {
  private chain: Promise<void> = Promise.resolve();
  private toggleQueued = false;

  constructor(
    private readonly window: ShellWindow | null,
    /** Times the settle poll. */
    private readonly clock: Clock,
  ) {}

  request(control: WindowControl): Promise<void> {
    if (control === "toggleMaximize" && this.toggleQueued) return this.chain;
    if (control === "toggleMaximize") this.toggleQueued = true;
    const run = () => (control === "minimize" ? this.minimize() : this.toggleMaximize());
    this.chain = this.chain.then(run, run).catch(() => undefined);
    return this.chain;
  }

  private async minimize(): Promise<void> {
    await this.window?.minimize();
  }

  private async toggleMaximize(): Promise<void> {
    try {
      const window = this.window;
      if (!window) return;
      const maximized = await window.isMaximized();
      if (maximized) await window.unmaximize();
      else await window.maximize();
      await this.settle(window, !maximized);
    } finally {
      this.toggleQueued = false;
    }
  }

  /** Polls until the window reports the wanted state; gives up silently after 900 ms. */
  private async settle(window: ShellWindow, wanted: boolean): Promise<void> {
    const started = this.clock.now();
    while (this.clock.now() - started < SETTLE_LIMIT_MS) {
      if ((await window.isMaximized().catch(() => !wanted)) === wanted) return;
      await sleep(POLL_MS);
    }
  }
}
