// The menu of one folder: mark its unread articles read, or open the folder manager on it.

import { useCallback, useMemo, useRef } from "react";
import type { Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import type { FolderMenuState, SourceMenus } from "./sourceMenus";
import { folderCounts } from "../articles/selection";
import { usePointerOutside } from "../feedback/usePointerOutside";

export interface FolderMenuProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly menus: SourceMenus;
  readonly menu: FolderMenuState;
  readonly onOpenFolderManager?: (folderId: string) => void;
}

export function FolderMenu({ texts, library, menus, menu, onOpenFolderManager }: FolderMenuProps) {
  const { t } = texts;
  const box = useRef<HTMLDivElement | null>(null);
  const close = useCallback(() => menus.closeFolderMenu(), [menus]);
  usePointerOutside(box, true, close);
  const unread = useMemo(() => folderCounts(library).get(menu.folderId)?.unread ?? 0, [library, menu.folderId]);
  const folder = library.folders.find((entry) => entry.id === menu.folderId);
  if (!folder) return null;
  return (
    <div
      className="popup-menu folder-menu"
      role="menu"
      aria-label={folder.name}
      ref={box}
      style={{ left: menu.x, top: menu.y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      <header className="popup-menu-header">
        <span className="selection-glyph" aria-hidden="true">
          ▰
        </span>
        <span className="popup-menu-heading">
          <b>{folder.name}</b>
        </span>
        <span className="source-row-count">{unread}</span>
      </header>
      <button
        type="button"
        role="menuitem"
        className="popup-menu-entry"
        disabled={unread === 0}
        onClick={() => menus.markFolderRead(folder.id)}
      >
        <span aria-hidden="true">✓</span>{" "}
        {unread > 0 ? t("ОТМЕТИТЬ ПАПКУ ПРОЧИТАННОЙ — {n}", { n: unread }) : t("НЕТ НЕПРОЧИТАННЫХ")}
      </button>
      <hr className="menu-separator" />
      <button
        type="button"
        role="menuitem"
        className="popup-menu-entry"
        disabled={!onOpenFolderManager}
        onClick={() => {
          close();
          onOpenFolderManager?.(folder.id);
        }}
      >
        <span aria-hidden="true">⚙</span> {t("НАСТРОИТЬ ПАПКУ…")}
      </button>
    </div>
  );
}
