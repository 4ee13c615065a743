// A part of the window that fails while drawing shows what failed and a way on, instead of taking
// the whole window down with it: the title bar, its caption buttons and the close flow stay.

import { Component } from "react";
import type { ErrorInfo, ReactNode } from "react";
import type { Texts } from "../texts/useTexts";

export interface RenderFaultProps {
  readonly texts: Texts;
  /** The failed part as the user knows it (a pane's or a dialog's name). */
  readonly what: string;
  /** A pane keeps its place in the layout; a dialog's failure shows over the window. */
  readonly variant: "pane" | "dialog";
  /** A pane that the narrow layout hides stays hidden while failed. */
  readonly hidden?: boolean;
  readonly children: ReactNode;
}

interface RenderFaultState {
  readonly error: unknown;
  readonly failed: boolean;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

export class RenderFault extends Component<RenderFaultProps, RenderFaultState> {
  override state: RenderFaultState = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): RenderFaultState {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`[kavri:render] ${this.props.what}`, error, info.componentStack ?? "");
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const { texts, what, variant, hidden } = this.props;
    const { pair } = texts;
    const body = (
      <div className="render-fault" role="alert">
        <span className="render-fault-mark" aria-hidden="true">
          !
        </span>
        <strong>{pair("ОШИБКА ОТОБРАЖЕНИЯ", "DISPLAY ERROR")}</strong>
        <p>{pair(`Не удалось показать: ${what}.`, `Could not show: ${what}.`)}</p>
        <code className="render-fault-detail">{messageOf(this.state.error)}</code>
        <button type="button" className="dialog-button primary" onClick={() => window.location.reload()}>
          {"↻ "}
          {pair("ПЕРЕЗАГРУЗИТЬ СТРАНИЦУ", "RELOAD PAGE")}
        </button>
      </div>
    );
    if (variant === "pane") {
      return (
        <section className="pane render-fault-pane" aria-label={what} hidden={hidden}>
          {body}
        </section>
      );
    }
    return (
      <div className="modal-backdrop">
        <div className="dialog render-fault-dialog" role="alertdialog" aria-modal="true" aria-label={what}>
          <header className="dialog-title">
            <span>
              <span aria-hidden="true">! </span>
              {what}
            </span>
          </header>
          {body}
        </div>
      </div>
    );
  }
}
