// The page's own context menus in place of the browser's: the edit menu for text fields and the
// menu for text in the reading pane. One document listener, installed for the page's life,
// refuses the browser's menu for every right click; the rows of the sources pane and the article
// list open their own menus before it sees the event.

import { useCallback, useEffect, useRef, useState } from "react";
import type { Texts } from "../texts/useTexts";
import { usePointerOutside } from "../feedback/usePointerOutside";
import type { EditCommand } from "./editCommands";
import { runEditCommand } from "./editCommands";
import type { EditTarget } from "./editTargets";
import {
  READER_MENU_LIMIT,
  collapsedText,
  editMenuPosition,
  editTargetOf,
  isReadOnly,
  readerMenuPosition,
  selectedText,
  webSearchUrl,
} from "./editTargets";
import "./contextMenus.css";

/** The scroll area of the reading pane whose text the reader menu offers. */
export const READER_SCROLL_AREA = ".reader-pane .reader-scroll";

export interface ReaderArticleText {
  /** The reader copy's visible text, else the article's content, else its excerpt. */
  readonly text: string;
  readonly title: string;
  /** Changes whenever another article is opened. */
  readonly articleId: string;
}

export interface PageContextMenusProps {
  readonly texts: Texts;
  readonly showToast: (text: string) => void;
  readonly openUrl: (url: string) => Promise<void>;
  readonly readerArticle: () => ReaderArticleText | null;
  readonly openArticleId: string | null;
  /** Told the field the edit menu opened on, and null when it closes. */
  readonly onEditMenu?: (target: Element | null) => void;
}

interface EditMenuState {
  readonly target: EditTarget;
  readonly x: number;
  readonly y: number;
  readonly readOnly: boolean;
  readonly hasSelection: boolean;
}

interface ReaderMenuState {
  readonly text: string;
  readonly title: string;
  readonly scope: "selection" | "article";
  readonly x: number;
  readonly y: number;
}

const clipboard = {
  writeClipboard: (text: string) => navigator.clipboard.writeText(text),
  readClipboard: () => navigator.clipboard.readText(),
};

export function PageContextMenus({ texts, showToast, openUrl, readerArticle, openArticleId, onEditMenu }: PageContextMenusProps) {
  const { t } = texts;
  const [edit, setEdit] = useState<EditMenuState | null>(null);
  const editTarget = edit?.target ?? null;
  useEffect(() => onEditMenu?.(editTarget), [onEditMenu, editTarget]);
  const [reader, setReader] = useState<ReaderMenuState | null>(null);
  const latest = useRef({ readerArticle });
  latest.current = { readerArticle };

  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      event.preventDefault();
      const target = editTargetOf(event.target);
      if (target) {
        setReader(null);
        setEdit({
          target,
          ...editMenuPosition({ x: event.clientX, y: event.clientY }, window.innerWidth, window.innerHeight),
          readOnly: isReadOnly(target),
          hasSelection: selectedText(target) !== "",
        });
        return;
      }
      setEdit(null);
      const area = event.target instanceof Element ? event.target.closest(READER_SCROLL_AREA) : null;
      if (!area) return;
      const at = readerMenuPosition({ x: event.clientX, y: event.clientY }, window.innerWidth, window.innerHeight);
      const selection = document.getSelection();
      const chosen = collapsedText(selection?.toString() ?? "");
      const article = latest.current.readerArticle();
      if (chosen !== "") {
        const ancestor = selection && selection.rangeCount > 0 ? selection.getRangeAt(0).commonAncestorContainer : null;
        if (!ancestor || !area.contains(ancestor)) {
          setReader(null);
          return;
        }
        setReader({ text: chosen.slice(0, READER_MENU_LIMIT), title: article?.title ?? "", scope: "selection", ...at });
        return;
      }
      const whole = article?.text.trim() ?? "";
      if (whole === "") {
        setReader(null);
        return;
      }
      setReader({ text: whole.slice(0, READER_MENU_LIMIT), title: article?.title ?? "", scope: "article", ...at });
    };
    document.addEventListener("contextmenu", onContextMenu);
    return () => document.removeEventListener("contextmenu", onContextMenu);
  }, []);

  // Escape and a new window size close both; any scroll closes the edit menu, a scroll of the
  // reading pane the other.
  useEffect(() => {
    if (!edit && !reader) return;
    // Taken before the page's other keys (a dialog's own Escape stops the event): with the edit
    // menu open, Escape closes the menu alone and the dialog under it stays for the next press.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      if (edit) {
        event.preventDefault();
        event.stopPropagation();
      }
      setEdit(null);
      setReader(null);
    };
    const onScroll = (event: Event) => {
      // A field scrolling its own text (as a selection does) moves nothing the menu stands by.
      if (edit && event.target === edit.target) return;
      setEdit(null);
      if (event.target instanceof Element && event.target.closest(READER_SCROLL_AREA)) setReader(null);
    };
    // Placed for the window's old size, a menu could stand outside the new one.
    const onResize = () => {
      setEdit(null);
      setReader(null);
    };
    window.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onResize);
    };
  }, [edit, reader]);

  useEffect(() => setReader(null), [openArticleId]);

  const editBox = useRef<HTMLDivElement | null>(null);
  const readerBox = useRef<HTMLDivElement | null>(null);
  const closeEdit = useCallback(() => setEdit(null), []);
  const closeReader = useCallback(() => setReader(null), []);
  usePointerOutside(editBox, edit !== null, closeEdit);
  usePointerOutside(readerBox, reader !== null, closeReader);

  const run = (command: EditCommand) => {
    if (!edit) return;
    const target = edit.target;
    setEdit(null);
    void runEditCommand(command, target, { ...clipboard, openUrl }).then((ok) => {
      if (!ok) showToast(t("Буфер обмена недоступен для этого действия."));
    });
  };
  const entry = (command: EditCommand, glyph: string, label: string, disabled: boolean) => (
    <button
      type="button"
      role="menuitem"
      className="popup-menu-entry"
      disabled={disabled}
      // The press must not take the focus or the selection from the field the menu is for.
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => run(command)}
    >
      <span aria-hidden="true">{glyph}</span> {label}
    </button>
  );

  const copyReader = () => {
    if (!reader) return;
    const text = reader.text;
    setReader(null);
    navigator.clipboard
      .writeText(text)
      .then(() => showToast(t("Текст скопирован")))
      .catch((error: unknown) => {
        console.error("Не удалось скопировать текст", error);
        showToast(t("Не удалось скопировать текст"));
      });
  };
  const searchReader = () => {
    if (!reader) return;
    const query = reader.scope === "article" ? reader.title : reader.text;
    setReader(null);
    void openUrl(webSearchUrl(query)).catch((error: unknown) => {
      console.error("Не удалось открыть поиск в браузере", error);
      showToast(t("Не удалось открыть поиск в браузере."));
    });
  };

  return (
    <>
      {edit ? (
        <div
          className="popup-menu edit-menu"
          role="menu"
          aria-label={t("Редактирование")}
          ref={editBox}
          style={{ left: edit.x, top: edit.y }}
        >
          {entry("undo", "↶", t("ОТМЕНИТЬ"), edit.readOnly)}
          <hr className="menu-separator" />
          {entry("cut", "✂", t("ВЫРЕЗАТЬ"), edit.readOnly || !edit.hasSelection)}
          {entry("copy", "▣", t("КОПИРОВАТЬ"), !edit.hasSelection)}
          {entry("search", "⌕", t("ИСКАТЬ В GOOGLE"), !edit.hasSelection)}
          {entry("paste", "▤", t("ВСТАВИТЬ"), edit.readOnly)}
          {entry("delete", "×", t("УДАЛИТЬ"), edit.readOnly || !edit.hasSelection)}
          <hr className="menu-separator" />
          {entry("selectAll", "□", t("ВЫДЕЛИТЬ ВСЁ"), false)}
        </div>
      ) : null}
      {reader ? (
        <div
          className="popup-menu reader-text-menu"
          role="menu"
          aria-label={t("Действия с выделенным текстом")}
          ref={readerBox}
          style={{ left: reader.x, top: reader.y }}
        >
          <header className="popup-menu-header">
            <span className="selection-glyph" aria-hidden="true">
              ▤
            </span>
            <span className="popup-menu-heading">
              <b>{reader.scope === "selection" ? t("ВЫДЕЛЕННЫЙ ТЕКСТ") : t("ТЕКСТ СТАТЬИ")}</b>
            </span>
          </header>
          <button type="button" role="menuitem" className="popup-menu-entry" onClick={copyReader}>
            <span aria-hidden="true">▣</span> {reader.scope === "selection" ? t("КОПИРОВАТЬ") : t("КОПИРОВАТЬ СТАТЬЮ")}
          </button>
          <button type="button" role="menuitem" className="popup-menu-entry" onClick={searchReader}>
            <span aria-hidden="true">⌕</span>{" "}
            {reader.scope === "selection" ? t("ИСКАТЬ В GOOGLE") : t("ИСКАТЬ ЗАГОЛОВОК В GOOGLE")}
          </button>
        </div>
      ) : null}
    </>
  );
}

/** The plain text of a reader copy's markup. */
export function visibleText(html: string): string {
  if (html.trim() === "") return "";
  const parsed = new DOMParser().parseFromString(html, "text/html");
  return parsed.body.textContent ?? "";
}
