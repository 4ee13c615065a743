// Which right-clicked element gets the page's edit menu, what the menu may do there, and where
// the page's two context menus stand. The browser's own menu is never shown in the page.

const TEXT_INPUT_TYPES = new Set(["text", "search", "url", "email", "tel", "password"]);

export type EditTarget = HTMLInputElement | HTMLTextAreaElement | HTMLElement;

/** A text control, or an element made editable with contenteditable="true" (itself or inside one). */
export function editTargetOf(target: EventTarget | null): EditTarget | null {
  if (!(target instanceof Element)) return null;
  if (target instanceof HTMLInputElement) {
    const type = (target.getAttribute("type") ?? "").toLowerCase();
    return type === "" || TEXT_INPUT_TYPES.has(type) ? target : null;
  }
  if (target instanceof HTMLTextAreaElement) return target;
  const editable = target.closest<HTMLElement>("[contenteditable]");
  return editable && editable.getAttribute("contenteditable") === "true" ? editable : null;
}

export function isTextControl(target: EditTarget): target is HTMLInputElement | HTMLTextAreaElement {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement;
}

export function isReadOnly(target: EditTarget): boolean {
  if (isTextControl(target)) return target.readOnly || target.disabled;
  return target.getAttribute("contenteditable") !== "true";
}

/** The selected text of the control, or the page's selection for other elements. */
export function selectedText(target: EditTarget): string {
  if (isTextControl(target)) {
    try {
      const start = target.selectionStart;
      const end = target.selectionEnd;
      return start === null || end === null ? "" : target.value.slice(start, end);
    } catch {
      return "";
    }
  }
  return target.ownerDocument.getSelection()?.toString() ?? "";
}

/** White space runs made one space, trimmed. */
export function collapsedText(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

export interface MenuPoint {
  readonly x: number;
  readonly y: number;
}

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

export function editMenuPosition(pointer: MenuPoint, width: number, height: number): MenuPoint {
  return { x: clamp(pointer.x, 4, width - 240), y: clamp(pointer.y, 4, height - 260) };
}

export function readerMenuPosition(pointer: MenuPoint, width: number, height: number): MenuPoint {
  return { x: clamp(pointer.x, 6, width - 256), y: clamp(pointer.y, 6, height - 92) };
}

export const READER_MENU_LIMIT = 200_000;
export const SEARCH_LIMIT = 700;

/** The web search for a text: its first 700 characters as the query. */
export function webSearchUrl(text: string): string {
  return `https://www.google.com/search?q=${encodeURIComponent(text.slice(0, SEARCH_LIMIT))}`;
}
