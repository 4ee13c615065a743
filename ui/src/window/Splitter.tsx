import { useEffect, useRef } from "react";
import type { KeyboardEvent, PointerEvent } from "react";
import { SPLITTER_STEP, SPLITTER_STEP_SHIFT } from "../layout/paneLayout";
import type { PaneBoundary } from "../layout/paneLayout";

export interface DragStart {
  readonly boundary: PaneBoundary;
  readonly x: number;
  readonly sources: number;
  readonly list: number;
  readonly workspaceWidth: number;
}

export interface SplitterProps {
  readonly boundary: PaneBoundary;
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly value: number;
  /** The drag start, or null when there is no workspace to measure. */
  readonly beginDrag: (boundary: PaneBoundary, x: number) => DragStart | null;
  readonly drag: (start: DragStart, delta: number) => void;
  readonly step: (boundary: PaneBoundary, delta: number) => void;
}

const RESIZING = "pane-resizing";

export function Splitter(props: SplitterProps) {
  const start = useRef<DragStart | null>(null);

  // A page torn down mid-drag must not leave the resize cursor on the whole body.
  useEffect(() => () => document.body.classList.remove(RESIZING), []);

  const end = (event: PointerEvent<HTMLDivElement>) => {
    if (!start.current) return;
    start.current = null;
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) event.currentTarget.releasePointerCapture(event.pointerId);
    document.body.classList.remove(RESIZING);
  };

  return (
    <div
      className={`pane-splitter splitter-${props.boundary}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={props.label}
      aria-valuemin={props.min}
      aria-valuemax={props.max}
      aria-valuenow={Math.round(props.value)}
      tabIndex={0}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        const drag = props.beginDrag(props.boundary, event.clientX);
        if (!drag) return;
        event.preventDefault();
        start.current = drag;
        event.currentTarget.setPointerCapture?.(event.pointerId);
        document.body.classList.add(RESIZING);
      }}
      onPointerMove={(event) => {
        if (start.current) props.drag(start.current, event.clientX - start.current.x);
      }}
      onPointerUp={end}
      onPointerCancel={end}
      onKeyDown={(event: KeyboardEvent<HTMLDivElement>) => {
        if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
        event.preventDefault();
        const size = event.shiftKey ? SPLITTER_STEP_SHIFT : SPLITTER_STEP;
        props.step(props.boundary, event.key === "ArrowLeft" ? -size : size);
      }}
    />
  );
}
