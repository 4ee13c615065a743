// The real layout of the open dialogs as a user meets it: which of their buttons a shown toast
// lies over, and which cannot be reached with the pointer at its centre.

/**
 * Measures, in the page, every open dialog's buttons (the part of each that its scrolling boxes
 * let show) against every toast that can be seen. Answers { toasts: [{ text, waiting, clear }],
 * buttons, covered: ["button text under toast text"], unreachable: ["button text: what lies over
 * it"] }; a toast is clear when it lies over no part of any open dialog.
 */
export function dialogButtonsAndToasts(session) {
  return session.execute(`
    const seen = (node) => {
      const style = getComputedStyle(node);
      return style.visibility !== "hidden" && style.display !== "none" && node.getClientRects().length > 0;
    };
    const box = (rect) => ({ left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom });
    // A button inside a scrolling body shows only where the body lets it.
    const shownPart = (node) => {
      const part = box(node.getBoundingClientRect());
      for (let outer = node.parentElement; outer && !outer.classList.contains("modal-backdrop"); outer = outer.parentElement) {
        const style = getComputedStyle(outer);
        if (!/auto|scroll|hidden|clip/.test(style.overflowX + style.overflowY)) continue;
        const clip = outer.getBoundingClientRect();
        part.left = Math.max(part.left, clip.left);
        part.top = Math.max(part.top, clip.top);
        part.right = Math.min(part.right, clip.right);
        part.bottom = Math.min(part.bottom, clip.bottom);
      }
      part.left = Math.max(part.left, 0);
      part.top = Math.max(part.top, 0);
      part.right = Math.min(part.right, innerWidth);
      part.bottom = Math.min(part.bottom, innerHeight);
      return part.right > part.left && part.bottom > part.top ? part : null;
    };
    const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const name = (node) => (node.textContent.trim() || node.getAttribute("aria-label") || node.className).slice(0, 60);
    const dialogs = [...document.querySelectorAll(".modal-backdrop > *")].map((node) => box(node.getBoundingClientRect()));
    const allToasts = [...document.querySelectorAll(".toast")];
    const toasts = allToasts.filter(seen).map((node) => ({ node, rect: box(node.getBoundingClientRect()) }));
    const buttons = [...document.querySelectorAll(".modal-backdrop > * button")]
      .filter(seen)
      .map((node) => ({ node, part: shownPart(node) }))
      .filter((button) => button.part !== null);
    const covered = [];
    const unreachable = [];
    for (const button of buttons) {
      for (const toast of toasts) if (overlaps(button.part, toast.rect)) covered.push(name(button.node) + " under " + name(toast.node));
      const x = (button.part.left + button.part.right) / 2;
      const y = (button.part.top + button.part.bottom) / 2;
      const top = document.elementFromPoint(x, y);
      if (!top || !button.node.contains(top)) unreachable.push(name(button.node) + ": " + (top ? top.outerHTML.slice(0, 120) : "nothing"));
    }
    return {
      toasts: allToasts.map((node) => ({
        text: node.textContent,
        waiting: !seen(node),
        clear: dialogs.every((dialog) => !overlaps(dialog, box(node.getBoundingClientRect()))),
      })),
      buttons: buttons.length,
      covered,
      unreachable,
    };`);
}
