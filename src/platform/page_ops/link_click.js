// The opener's link-click script, run at document start in the page's top frame. A click with the
// main button that nothing cancelled, made without Alt or Meta, on a link that opens a new window
// (target _blank) or is made with Ctrl or Shift held, goes to the system's handler when the
// link's address is a web, mail or phone address; the page does not follow it. Every other
// click is left to the page. The host checks the address's scheme again before it opens it.
(() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kavri;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);
  const linkOf = (event) => {
    for (const node of event.composedPath()) {
      if (!(node instanceof Element)) continue;
      const name = node.localName;
      if ((name === "a" || name === "area") && node.hasAttribute("href")) return node;
    }
    return null;
  };
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = linkOf(event);
    if (!link) return;
    const target = (link.getAttribute("target") || "").trim().toLowerCase();
    if (target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let address;
    try {
      address = new URL(link.getAttribute("href"), document.baseURI);
    } catch {
      return;
    }
    if (!schemes.has(address.protocol)) return;
    event.preventDefault();
    const text = JSON.stringify({ cmd: "plugin:opener|open_url", args: { url: address.href } });
    Promise.resolve(post(text)).catch((error) => console.error("[kavri:opener]", error));
  });
})();
