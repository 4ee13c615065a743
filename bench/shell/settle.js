// Injected at document start for the settled start-up (bench/startup): tells the host when the
// first frame with the desktop and its list's cards is drawn (mark "drawn"), then watches what the
// page changes after that frame until it has changed nothing for QUIET_MS, and reports it. A
// change is a mutation of the document (an attribute or text set again to the value it had is
// none) or a running animation or transition: each is a repaint of the window. The report says when the last change came (after the drawn frame), how many of
// the frames after it changed something, and what changed most often, so that a screen still
// busy long after its first frame counts until it is quiet.
(() => {
  const QUIET_MS = 3000;
  // A window still changing after this long is reported as never settled.
  const LIMIT_MS = 30000;
  const post = (cmd, args) => window.webkit.messageHandlers.kavri.postMessage(JSON.stringify({ cmd, args }));
  const drawn = () => document.querySelector("main.desktop .article-list-row .article-card") !== null;
  const describe = (node) => {
    const element = node instanceof Element ? node : node.parentElement;
    if (!element) return "#document";
    const classes = typeof element.className === "string" ? element.className.trim().split(/\s+/).slice(0, 2) : [];
    return [element.localName, ...classes].join(".");
  };

  // DRAWN_AT: when the mark was sent, the time the host's mark stands for.
  const watch = (drawnAt) => {
    let lastChange = drawnAt;
    let pending = false;
    let changedFrames = 0;
    const what = new Map();
    const note = (key) => {
      what.set(key, (what.get(key) ?? 0) + 1);
      lastChange = performance.now();
      // Changes made before one frame are painted in it: each such frame is counted once.
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        changedFrames += 1;
        lastChange = Math.max(lastChange, performance.now());
      });
    };
    new MutationObserver((records) => {
      for (const record of records) {
        // An attribute or text set to the value it had changes nothing on the screen.
        const now = record.type === "attributes" ? record.target.getAttribute(record.attributeName) : record.target.data;
        if (record.type !== "childList" && now === record.oldValue) continue;
        const detail = record.type === "attributes" ? `[${record.attributeName}]` : record.type === "characterData" ? " text" : " children";
        note(describe(record.target) + detail);
      }
    }).observe(document, { subtree: true, childList: true, attributes: true, attributeOldValue: true, characterData: true, characterDataOldValue: true });
    const check = () => {
      const now = performance.now();
      for (const animation of document.getAnimations()) {
        if (animation.playState !== "running") continue;
        const name = animation.animationName ?? animation.transitionProperty ?? "animation";
        note(`${describe(animation.effect?.target ?? document)} animation ${name}`);
      }
      const quiet = now - lastChange >= QUIET_MS;
      if (!quiet && now - drawnAt < LIMIT_MS) return void setTimeout(check, 100);
      const top = [...what.entries()].sort((a, b) => b[1] - a[1]).slice(0, 8);
      post("kavri_bench_report", {
        // Where the start went in the page: its document parsed, and the drawn frame, both from
        // the start of its load (the rest of the start is the host's and WebKit's).
        pageParsedMs: parsedAt,
        pageDrawnMs: drawnAt,
        settled: quiet,
        afterDrawnMs: lastChange - drawnAt,
        changedFrames,
        what: Object.fromEntries(top),
      });
    };
    setTimeout(check, 100);
  };

  const ready = () => {
    // The frame the cards are drawn in follows this callback; the mark goes once it is made.
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        post("kavri_bench_mark", { name: "drawn" });
        watch(performance.now());
      }),
    );
  };
  let parsedAt = 0;
  document.addEventListener("DOMContentLoaded", () => {
    parsedAt = performance.now();
    if (drawn()) return ready();
    const observer = new MutationObserver(() => {
      if (!drawn()) return;
      observer.disconnect();
      ready();
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
})();
