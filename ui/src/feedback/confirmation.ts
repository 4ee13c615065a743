// One yes-or-no question at a time: a new question answers the pending one false first.

export interface ConfirmationRequest {
  readonly title: string;
  readonly message: string;
  readonly confirmLabel: string;
  readonly danger: boolean;
}

interface Pending {
  readonly request: ConfirmationRequest;
  readonly answer: (confirmed: boolean) => void;
}

export class Confirmations {
  private pending: Pending | null = null;
  private readonly listeners = new Set<() => void>();

  current = (): ConfirmationRequest | null => this.pending?.request ?? null;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  askConfirmation = (request: ConfirmationRequest): Promise<boolean> => {
    this.pending?.answer(false);
    return new Promise<boolean>((resolve) => {
      const entry: Pending = {
        request,
        answer: (confirmed) => {
          if (this.pending === entry) this.pending = null;
          resolve(confirmed);
          this.notify();
        },
      };
      this.pending = entry;
      this.notify();
    });
  };

  answer = (confirmed: boolean): void => {
    this.pending?.answer(confirmed);
  };
}
