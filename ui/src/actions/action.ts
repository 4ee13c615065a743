// One user action, written once and read by every place that offers it: the menu bar, the toolbar,
// context menus and the one keyboard handler. A pane adds its own actions here and names them in
// the menus or the toolbar (menus.ts); the window draws whatever it is given.

import type { ReadingController } from "../articles/readingController";
import type { ReaderController } from "../reader/readerController";
import type { CacheBudget } from "../reader/cacheBudget";
import type { SiteController } from "../site/siteController";
import type { Snapshot, UiSettings } from "../library/records";
import type { Texts } from "../texts/useTexts";

/** A Russian text looked up in the translation table, or a Russian/English pair picked by the locale. */
export type LabelKey = string | readonly [russian: string, english: string];

/** The dialogs an action may open. */
export interface DialogOpeners {
  readonly openAddSource: () => void;
  readonly openCatalog: () => void;
  /** On a folder, or on "no folder" without one. */
  readonly openFolderManager: (folderId?: string) => void;
  readonly openHelp: () => void;
  readonly openSettings: () => void;
}

/** What an action may read and do; the window supplies it on every render. */
export interface ActionContext {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly updateUi: (change: (settings: UiSettings) => UiSettings) => void;
  readonly startClose: () => void;
  readonly openThemePicker: () => void;
  /** Opens the data dialog (backups, OPML, storage). */
  readonly openDataDialog: () => void;
  readonly closeMenu: () => void;
  /** The workspace's width, or the window's when the workspace is not measured. */
  readonly workspaceWidth: () => number;
  /** The reading panes' state: the selection, the listed articles, the add-source dialog, refreshing. */
  readonly reading: ReadingController;
  /** The right pane's view mode and its reader copies. */
  readonly reader: ReaderController;
  /** The storage budget and the data dialog's cache section. */
  readonly cache: CacheBudget;
  /** Site mode, when the window has it. */
  readonly site?: SiteController;
  /** False while the library could not be loaded: nothing is fetched or written then. */
  readonly libraryLoaded: boolean;
  readonly dialogs: DialogOpeners;
}

export interface ToolbarLook {
  /** The toolbar's own wording when it differs from the menu's. */
  readonly label?: LabelKey;
  readonly icon: string;
  readonly primary?: boolean;
  /** Hidden in the narrower desktop layouts. */
  readonly desktopOnly?: boolean;
}

export interface Action {
  readonly id: string;
  readonly label: LabelKey;
  /** A label that follows the page's state, drawn in the menus and the toolbar instead of `label`. */
  readonly currentLabel?: (context: ActionContext) => string;
  /** Shown beside the menu entry and matched by the keyboard handler ("Alt+F4", "Ctrl+N", "F5"). */
  readonly shortcut?: string;
  /** Other keys that stand for the shortcut's key with the same modifiers ("+" and "Add" beside "="). */
  readonly otherKeys?: readonly string[];
  /** Its shortcut works even while the keyboard shortcuts are switched off in the settings. */
  readonly alwaysActive?: boolean;
  /**
   * Its shortcut is a plain letter: it counts only without Ctrl, Meta or Alt, and never while the
   * key is typed into a field.
   */
  readonly bareKey?: boolean;
  /** Its shortcut leaves the key's default behaviour alone. */
  readonly keepsDefault?: boolean;
  /** Its menu entry leaves the menu open (Exit hands over to the close flow instead). */
  readonly keepsMenu?: boolean;
  readonly toolbar?: ToolbarLook;
  /** Enabled unless this says otherwise. */
  readonly enabled?: (context: ActionContext) => boolean;
  /** Drawn with a check mark when this answers true. */
  readonly checked?: (context: ActionContext) => boolean;
  readonly run: (context: ActionContext) => void;
}

export function labelText(label: LabelKey, texts: Texts): string {
  return typeof label === "string" ? texts.t(label) : texts.pair(label[0], label[1]);
}

/** What the menus and the toolbar show for an action: its current label, else its toolbar or menu wording. */
export function shownLabel(action: Action, context: ActionContext, where: "menu" | "toolbar"): string {
  if (action.currentLabel) return action.currentLabel(context);
  const label = where === "toolbar" ? (action.toolbar?.label ?? action.label) : action.label;
  return labelText(label, context.texts);
}

export function isEnabled(action: Action, context: ActionContext): boolean {
  return action.enabled?.(context) ?? true;
}
