// Running an entry of the edit menu on its target. Text controls are changed through their value
// (with the input event React and others listen for); other editable elements through the
// document's own editing commands.

import type { EditTarget } from "./editTargets";
import { collapsedText, isReadOnly, isTextControl, selectedText, webSearchUrl } from "./editTargets";

export type EditCommand = "undo" | "cut" | "copy" | "search" | "paste" | "delete" | "selectAll";

export interface EditEnvironment {
  readonly writeClipboard: (text: string) => Promise<void>;
  readonly readClipboard: () => Promise<string>;
  readonly openUrl: (url: string) => Promise<void>;
}

/** Replaces the control's selected range, puts the caret after it and tells the page it changed. */
function replaceSelection(control: HTMLInputElement | HTMLTextAreaElement, text: string, inputType: string): void {
  const value = control.value;
  let start: number | null = null;
  let end: number | null = null;
  try {
    start = control.selectionStart;
    end = control.selectionEnd;
  } catch {
    // Some input types report no selection; the text goes at the end then.
  }
  const from = start ?? value.length;
  const to = Math.max(from, end ?? from);
  const next = value.slice(0, from) + text + value.slice(to);
  // React tracks the value it last set; the native setter makes the change visible to it.
  const prototype = control instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, "value")?.set?.call(control, next);
  const caret = from + text.length;
  try {
    control.setSelectionRange(caret, caret);
  } catch {
    // As above: nothing to place.
  }
  control.dispatchEvent(
    new InputEvent("input", { bubbles: true, inputType, ...(inputType === "insertFromPaste" ? { data: text } : {}) }),
  );
}

/** Answers false when the clipboard refused. */
export async function runEditCommand(command: EditCommand, target: EditTarget, environment: EditEnvironment): Promise<boolean> {
  if (!target.isConnected) return true;
  target.focus();
  const readOnly = isReadOnly(target);
  const doc = target.ownerDocument;
  const text = collapsedText(selectedText(target));
  try {
    switch (command) {
      case "search":
        if (text !== "") void environment.openUrl(webSearchUrl(text)).catch(() => undefined);
        return true;
      case "selectAll":
        if (isTextControl(target)) target.select();
        else doc.execCommand("selectAll");
        return true;
      case "undo":
        if (!readOnly) doc.execCommand("undo");
        return true;
      case "copy":
      case "cut":
        if (text !== "") await environment.writeClipboard(text);
        if (command === "copy" || readOnly || text === "") return true;
        break;
      case "paste":
      case "delete":
        if (readOnly) return true;
        break;
    }
    const pasted = command === "paste" ? await environment.readClipboard() : "";
    if (isTextControl(target)) {
      replaceSelection(target, pasted, command === "paste" ? "insertFromPaste" : "deleteContent");
    } else if (command === "paste") {
      doc.execCommand("insertText", false, pasted);
    } else {
      doc.execCommand("delete");
    }
    return true;
  } catch (error) {
    console.error("Буфер обмена недоступен", error);
    return false;
  }
}
