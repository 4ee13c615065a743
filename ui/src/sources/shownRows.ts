// The source rows in sight. A refreshing source's glyph blinks only while its row can be seen
// (sources.css): each blink is an animation on a layer of its own, and a refresh of hundreds of
// sources started hundreds of them at once and kept them all running to its end, which held the
// page's thread for rows nobody could see. A glyph that starts to blink, at a refresh's start or
// as its row comes into sight, takes up the one step every blink keeps (they all start from the
// document's first moment), so that the pane blinks as one however it is scrolled.

import { useEffect, useState } from "react";

/** Set on a watched row while any of it is in sight. */
export const SHOWN_ATTRIBUTE = "data-shown";
/** The refreshing glyph's blink (sources.css). */
export const GLYPH_BLINK = "kavri-glyph-blink";

function isBlink(animation: Animation): boolean {
  return "animationName" in animation && (animation as CSSAnimation).animationName === GLYPH_BLINK;
}

/** Puts a blink that has just started in step with every other. */
function keepStep(event: AnimationEvent): void {
  if (event.animationName !== GLYPH_BLINK || !(event.target instanceof Element)) return;
  if (typeof event.target.getAnimations !== "function") return;
  for (const animation of event.target.getAnimations()) if (isBlink(animation)) animation.startTime = 0;
}

export class ShownRows {
  private readonly observer: IntersectionObserver | null =
    typeof IntersectionObserver === "undefined" ? null : new IntersectionObserver((entries) => this.seen(entries));

  /**
   * A row's ref: watches ROW until the answered function is called; without an observer every row
   * counts as seen. React 19 calls it with the row only, and the answer when the row goes.
   */
  watch = (row: Element | null): (() => void) | undefined => {
    if (!row) return undefined;
    if (!this.observer) {
      row.setAttribute(SHOWN_ATTRIBUTE, "");
      return () => undefined;
    }
    this.observer.observe(row);
    return () => this.observer?.unobserve(row);
  };

  disconnect(): void {
    this.observer?.disconnect();
  }

  private seen(entries: readonly IntersectionObserverEntry[]): void {
    for (const entry of entries) {
      if (entry.isIntersecting === entry.target.hasAttribute(SHOWN_ATTRIBUTE)) continue;
      if (entry.isIntersecting) entry.target.setAttribute(SHOWN_ATTRIBUTE, "");
      else entry.target.removeAttribute(SHOWN_ATTRIBUTE);
    }
  }
}

/** One watcher of rows for a pane, for as long as the pane is drawn, with the blinks kept in step. */
export function useShownRows(): ShownRows {
  const [rows] = useState(() => new ShownRows());
  useEffect(() => {
    document.addEventListener("animationstart", keepStep);
    return () => {
      document.removeEventListener("animationstart", keepStep);
      rows.disconnect();
    };
  }, [rows]);
  return rows;
}
