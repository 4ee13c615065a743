// The row splitter under a section of the sources pane: drag with the primary button, or the
// arrow keys in steps of 8 pixels (24 with Shift).

import { useEffect, useRef } from "react";
import type { PointerEvent } from "react";

export interface SectionSplitterProps {
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly value: number;
  readonly onResize: (height: number) => void;
}

const RESIZING = "sidebar-resizing";

export function SectionSplitter({ label, min, max, value, onResize }: SectionSplitterProps) {
  const drag = useRef<{ y: number; height: number } | null>(null);
  useEffect(() => () => document.body.classList.remove(RESIZING), []);
  const end = (event: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    drag.current = null;
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) event.currentTarget.releasePointerCapture(event.pointerId);
    document.body.classList.remove(RESIZING);
  };
  return (
    <div
      className="sidebar-splitter"
      role="separator"
      aria-orientation="horizontal"
      aria-label={label}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={Math.round(value)}
      tabIndex={0}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        drag.current = { y: event.clientY, height: value };
        event.currentTarget.setPointerCapture?.(event.pointerId);
        document.body.classList.add(RESIZING);
      }}
      onPointerMove={(event) => {
        if (drag.current) onResize(drag.current.height + (event.clientY - drag.current.y));
      }}
      onPointerUp={end}
      onPointerCancel={end}
      onKeyDown={(event) => {
        if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
        event.preventDefault();
        const step = event.shiftKey ? 24 : 8;
        onResize(value + (event.key === "ArrowUp" ? -step : step));
      }}
    />
  );
}
