import { useEffect, useRef } from "react";
import type { ReactNode } from "react";
import type { Texts } from "../texts/useTexts";
import type { FeedDensity } from "../library/records";

export type MenuKey = "file" | "view" | "feed" | "help";

export interface MenuEntry {
  readonly label: string;
  readonly shortcut?: string;
  readonly checked?: boolean;
  readonly disabled?: boolean;
  readonly separatorAfter?: boolean;
  /** Entries close the menu unless they say otherwise (Exit starts the close flow instead). */
  readonly keepsMenu?: boolean;
  readonly run: () => void;
}

export interface MenuBarProps {
  readonly texts: Texts;
  readonly openMenu: MenuKey | null;
  readonly onOpenMenu: (menu: MenuKey | null) => void;
  readonly onOpenSettings?: () => void;
  readonly entries: Readonly<Record<MenuKey, readonly MenuEntry[]>>;
}

/** A title with one letter underlined: the first, or the one given. */
function Title({ text, underline = 0 }: { text: string; underline?: number }) {
  return (
    <>
      {text.slice(0, underline)}
      <u>{text.charAt(underline)}</u>
      {text.slice(underline + 1)}
    </>
  );
}

export function MenuBar(props: MenuBarProps) {
  const { t, pair, locale } = props.texts;
  const bar = useRef<HTMLElement>(null);
  const { openMenu, onOpenMenu } = props;

  useEffect(() => {
    if (!openMenu) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!bar.current?.contains(event.target as Node)) onOpenMenu(null);
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    return () => document.removeEventListener("pointerdown", onPointerDown, true);
  }, [openMenu, onOpenMenu]);

  const titles: Array<[MenuKey, ReactNode]> = [
    ["file", <Title text={pair("Файл", "File")} />],
    ["view", <Title text={pair("Вид", "View")} />],
    ["feed", <Title text={t("Лента")} underline={locale === "en" ? 1 : 0} />],
  ];

  const menuButton = (key: MenuKey, title: ReactNode) => (
    <div className="menu-root" key={key}>
      <button
        type="button"
        className={`menu-title${openMenu === key ? " open" : ""}`}
        aria-haspopup="menu"
        aria-expanded={openMenu === key}
        onClick={() => onOpenMenu(openMenu === key ? null : key)}
      >
        {title}
      </button>
      {openMenu === key ? (
        <div className="menu-dropdown" role="menu">
          {props.entries[key].map((entry) => (
            <div key={entry.label} className="menu-entry-wrap">
              <button
                type="button"
                role="menuitem"
                className="menu-entry"
                disabled={entry.disabled}
                onClick={() => {
                  if (!entry.keepsMenu) onOpenMenu(null);
                  entry.run();
                }}
              >
                <span className="menu-check">{entry.checked ? "✓" : ""}</span>
                <span className="menu-label">{entry.label}</span>
                <span className="menu-shortcut">{entry.shortcut ?? ""}</span>
              </button>
              {entry.separatorAfter ? <hr className="menu-separator" /> : null}
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );

  return (
    <nav className="menu-bar" aria-label={t("Главное меню")} ref={bar}>
      {titles.map(([key, title]) => menuButton(key, title))}
      <button
        type="button"
        className="menu-title"
        disabled={!props.onOpenSettings}
        onClick={() => {
          onOpenMenu(null);
          props.onOpenSettings?.();
        }}
      >
        <Title text={pair("Настройки", "Settings")} />
      </button>
      {menuButton("help", <Title text={pair("Справка", "Help")} />)}
    </nav>
  );
}

export const DENSITY_ENTRIES: ReadonlyArray<readonly [FeedDensity, string, string]> = [
  ["comfortable", "Подробный список", "Detailed list"],
  ["compact", "Компактный список", "Compact list"],
  ["ultra", "Минимальный список", "Minimal list"],
];
