// Work that waits for the screen: WebKit runs the page's queued tasks ahead of its next frame, so
// work begun as something is drawn holds back the frame that shows it.

/**
 * Runs START once the frame that shows what was just drawn has been made (the one after the next
 * frame's callbacks), and answers the function that stops it: the frames not yet come, or what
 * START began. Without frames (a document without layout) START runs at once.
 */
export function afterDrawnFrame(start: () => () => void): () => void {
  if (typeof requestAnimationFrame === "undefined") return start();
  let stop: (() => void) | null = null;
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => {
      stop = start();
    });
  });
  return () => {
    if (stop) stop();
    else cancelAnimationFrame(frame);
  };
}
