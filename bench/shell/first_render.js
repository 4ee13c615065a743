// Injected at document start: tells the host when the page's first frame with content is drawn.
// A page with a #root element has rendered once something is put into it; a page without one
// (the empty page) once its document is parsed.
(() => {
  const mark = () =>
    requestAnimationFrame(() =>
      window.webkit.messageHandlers.kavri.postMessage(
        JSON.stringify({ cmd: "kavri_bench_mark", args: { name: "first-render" } }),
      ),
    );
  document.addEventListener("DOMContentLoaded", () => {
    const root = document.getElementById("root");
    if (!root || root.firstChild) return mark();
    const watch = new MutationObserver(() => {
      if (!root.firstChild) return;
      watch.disconnect();
      mark();
    });
    watch.observe(root, { childList: true });
  });
})();
