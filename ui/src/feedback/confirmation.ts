// One yes-or-no question at a time: a new question answers the pending one false first.

import { StateCell } from "../library/stateCell";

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

interface ConfirmationState {
  readonly pending: Pending | null;
}

export class Confirmations extends StateCell<ConfirmationState> {
  constructor() {
    super({ pending: null });
  }

  current = (): ConfirmationRequest | null => this.get().pending?.request ?? null;

  askConfirmation = (request: ConfirmationRequest): Promise<boolean> => {
    this.get().pending?.answer(false);
    return new Promise<boolean>((resolve) => {
      const entry: Pending = {
        request,
        answer: (confirmed) => {
          const pending = this.get().pending === entry ? null : this.get().pending;
          resolve(confirmed);
          this.set({ pending });
        },
      };
      this.set({ pending: entry });
    });
  };

  answer = (confirmed: boolean): void => {
    this.get().pending?.answer(confirmed);
  };
}
