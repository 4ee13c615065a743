// The window's close request is the page's to decide: it keeps the window open and runs its own
// close flow, except for the forced close that the close flow itself asks for.

import type { ShellApi, Unlisten } from "./api";

export class CloseRequestHook {
  private forcedClose = false;

  /** Set by the close flow just before it forces the window shut. */
  beginForcedClose(): void {
    this.forcedClose = true;
  }

  /** A forced close that did not go through: later close requests are the page's again. */
  endForcedClose(): void {
    this.forcedClose = false;
  }

  get forcedCloseInProgress(): boolean {
    return this.forcedClose;
  }

  async install(shell: ShellApi | null, startCloseFlow: () => void): Promise<Unlisten> {
    if (!shell) return () => undefined;
    try {
      return await shell.window.onCloseRequested((event) => {
        if (this.forcedClose) return;
        event.preventDefault();
        startCloseFlow();
      });
    } catch (error) {
      console.error("Не удалось подключить обработчик закрытия окна", error);
      return () => undefined;
    }
  }
}
