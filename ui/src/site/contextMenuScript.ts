// The context-menu script the article browser runs in every document it loads: the page's own
// menu gives way to the application's (its language and colours), and two user actions become
// messages for the host: a web search for the selected text and a zoom step from the keyboard.
// Messages carry this browser's token, so the host can tell them from anything a page posts.
// Only the user acts: the script takes trusted events alone (a page's own script can dispatch a
// contextmenu, a click or a key, but never a trusted one), and the menu lives in a closed shadow
// root made by the script's own world, where the page's scripts can neither find nor click it.

export const CONTEXT_MENU_LABELS = {
  ru: {
    copy: "Копировать",
    cut: "Вырезать",
    paste: "Вставить",
    selectAll: "Выделить всё",
    searchGoogle: "Искать в Google",
    copyLink: "Копировать ссылку",
    copyImage: "Копировать адрес изображения",
    reload: "Перезагрузить",
  },
  en: {
    copy: "Copy",
    cut: "Cut",
    paste: "Paste",
    selectAll: "Select all",
    searchGoogle: "Search with Google",
    copyLink: "Copy link",
    copyImage: "Copy image address",
    reload: "Reload",
  },
} as const;

export const CONTEXT_MENU_PALETTES = {
  dark: { face: "#272b2d", text: "#edf2f2", hover: "#007f72", border: "#60686b", shadow: "#080b0c" },
  light: { face: "#d8d8d8", text: "#111111", hover: "#075bd8", border: "#ffffff", shadow: "#333333" },
} as const;

// The script's body. It is plain ES2017 for any page; LABELS, COLORS and TOKEN are put in front
// of it as JSON literals.
const BODY = String.raw`
  if (window.__kavriContextMenuInstalled) return;
  window.__kavriContextMenuInstalled = true;
  const MENU_ID = "__kavri-context-menu";
  const EDITABLE = "input:not([type]),input[type='text'],input[type='search'],input[type='url'],input[type='email'],input[type='tel'],textarea,[contenteditable='true']";
  const ITEM_STYLE = "display:block;width:100%;min-width:190px;padding:6px 22px 6px 10px;border:0;background:transparent;color:inherit;text-align:left;font:12px Consolas,monospace;white-space:nowrap";
  const root = () => document.documentElement;
  const trusted = (event) => event.isTrusted === true;
  let openMenu = null;
  const post = (message) => {
    const channel = window.chrome && window.chrome.webview;
    if (channel && typeof channel.postMessage === "function") channel.postMessage(JSON.stringify(message));
  };
  const removeMenu = () => {
    if (openMenu) openMenu.remove();
    openMenu = null;
  };
  const isTextField = (element) => element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement;
  const fallbackCopy = (text) => {
    const area = document.createElement("textarea");
    area.value = text;
    area.setAttribute("style", "position:fixed;left:-9999px;top:-9999px");
    root().appendChild(area);
    area.select();
    try { document.execCommand("copy"); } catch (error) { /* nothing more to try */ }
    area.remove();
  };
  const copyText = (text) => {
    if (!text) return;
    const clipboard = navigator.clipboard;
    if (clipboard && typeof clipboard.writeText === "function") {
      clipboard.writeText(text).catch(() => fallbackCopy(text));
    } else {
      fallbackCopy(text);
    }
  };
  const search = (text) => {
    const query = String(text).replace(/\s+/g, " ").trim().slice(0, 700);
    if (query) post({ type: "search-google", token: TOKEN, query: query });
  };
  const replaceSelection = (target, text) => {
    if (isTextField(target)) {
      const value = target.value;
      const start = typeof target.selectionStart === "number" ? target.selectionStart : value.length;
      const end = typeof target.selectionEnd === "number" ? target.selectionEnd : start;
      target.value = value.slice(0, start) + text + value.slice(end);
      const caret = start + text.length;
      try { target.setSelectionRange(caret, caret); } catch (error) { /* some inputs have no selection */ }
      target.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText", data: text }));
    } else {
      if (typeof target.focus === "function") target.focus();
      document.execCommand("insertText", false, text);
    }
  };
  const selectAll = (target) => {
    if (target && typeof target.focus === "function") target.focus();
    if (isTextField(target)) target.select();
    else document.execCommand("selectAll");
  };
  const selectedText = (editable) => {
    if (editable && isTextField(editable)) {
      const start = typeof editable.selectionStart === "number" ? editable.selectionStart : 0;
      const end = typeof editable.selectionEnd === "number" ? editable.selectionEnd : start;
      return editable.value.slice(start, end);
    }
    const selection = window.getSelection();
    return selection ? selection.toString() : "";
  };
  const zoomAction = (key) => {
    if (key === "0") return "reset";
    if (key === "+" || key === "=" || key === "Add") return "in";
    if (key === "-" || key === "_" || key === "Subtract") return "out";
    return "";
  };

  document.addEventListener("contextmenu", (event) => {
    if (!trusted(event)) return;
    event.preventDefault();
    removeMenu();
    const target = event.target instanceof Element ? event.target : null;
    const editable = target ? target.closest(EDITABLE) : null;
    const link = target ? target.closest("a[href]") : null;
    const image = target ? target.closest("img[src]") : null;
    const text = selectedText(editable);
    const readOnly = !!editable && (editable.readOnly === true || editable.disabled === true);
    const host = document.createElement("div");
    host.id = MENU_ID;
    host.setAttribute("style", "all:initial");
    const menu = document.createElement("div");
    host.attachShadow({ mode: "closed" }).appendChild(menu);
    menu.setAttribute("role", "menu");
    menu.setAttribute("style", "position:fixed;z-index:2147483647;padding:3px;background:" + COLORS.face + ";color:" + COLORS.text +
      ";border:1px solid " + COLORS.border + ";box-shadow:2px 2px 0 " + COLORS.shadow + ";font:12px Consolas,monospace");
    const item = (label, enabled, action) => {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = label;
      button.disabled = !enabled;
      button.setAttribute("style", ITEM_STYLE);
      button.addEventListener("pointerenter", () => {
        if (button.disabled) return;
        button.style.background = COLORS.hover;
        button.style.color = "#fff";
      });
      button.addEventListener("pointerleave", () => {
        button.style.background = "transparent";
        button.style.color = "inherit";
      });
      button.addEventListener("click", (clicked) => {
        if (!trusted(clicked)) return;
        removeMenu();
        action();
      });
      menu.appendChild(button);
    };
    const separator = () => {
      const line = document.createElement("div");
      line.setAttribute("style", "height:1px;margin:3px 5px;background:" + COLORS.shadow + ";border-bottom:1px solid " + COLORS.border);
      menu.appendChild(line);
    };
    item(LABELS.copy, text !== "", () => copyText(text));
    item(LABELS.searchGoogle, text !== "", () => search(text));
    if (editable) {
      item(LABELS.cut, text !== "" && !readOnly, () => {
        copyText(text);
        if (!readOnly) replaceSelection(editable, "");
      });
      item(LABELS.paste, !readOnly, () => {
        if (readOnly || !navigator.clipboard || typeof navigator.clipboard.readText !== "function") return;
        navigator.clipboard.readText().then((pasted) => replaceSelection(editable, pasted), () => undefined);
      });
    }
    item(LABELS.selectAll, true, () => selectAll(editable || document.body));
    if (link || image) separator();
    if (link) item(LABELS.copyLink, true, () => copyText(link.href));
    if (image) item(LABELS.copyImage, true, () => copyText(image.currentSrc || image.getAttribute("src") || ""));
    separator();
    item(LABELS.reload, true, () => location.reload());
    root().appendChild(host);
    openMenu = host;
    const box = menu.getBoundingClientRect();
    menu.style.left = Math.max(4, Math.min(event.clientX, window.innerWidth - box.width - 4)) + "px";
    menu.style.top = Math.max(4, Math.min(event.clientY, window.innerHeight - box.height - 4)) + "px";
  }, true);

  document.addEventListener("pointerdown", (event) => {
    if (openMenu && !(event.target instanceof Node && openMenu.contains(event.target))) removeMenu();
  }, true);

  document.addEventListener("keydown", (event) => {
    if (!trusted(event)) return;
    if (event.key === "Escape") {
      removeMenu();
      return;
    }
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    const action = zoomAction(event.key);
    if (!action) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    removeMenu();
    post({ type: "zoom", token: TOKEN, action: action });
  }, true);

  window.addEventListener("blur", removeMenu);
  document.addEventListener("scroll", removeMenu, true);
`;

export function buildContextMenuScript(locale: string, theme: string, token: string): string {
  const labels = locale === "ru" ? CONTEXT_MENU_LABELS.ru : CONTEXT_MENU_LABELS.en;
  const colors = theme === "dark" ? CONTEXT_MENU_PALETTES.dark : CONTEXT_MENU_PALETTES.light;
  return (
    ";(() => {\n" +
    `  const LABELS = ${JSON.stringify(labels)};\n` +
    `  const COLORS = ${JSON.stringify(colors)};\n` +
    `  const TOKEN = ${JSON.stringify(token)};\n` +
    BODY +
    "})();"
  );
}
