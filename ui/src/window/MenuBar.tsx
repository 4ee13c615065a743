// The menu bar: four drop-down menus and the Settings button, drawn from the registered actions.

import { memo, useEffect, useRef } from "react";
import type { ReactNode } from "react";
import type { Texts } from "../texts/useTexts";
import type { ActionContext } from "../actions/action";
import { isEnabled, labelText, shownLabel } from "../actions/action";
import type { ActionRegistry } from "../actions/registry";
import { MENU_BAR_BUTTON, menuEntries } from "../actions/menus";
import type { MenuKey } from "../actions/menus";

export interface MenuBarProps {
  readonly texts: Texts;
  readonly openMenu: MenuKey | null;
  readonly onOpenMenu: (menu: MenuKey | null) => void;
  readonly registry: ActionRegistry;
  readonly context: ActionContext;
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

/** Passed over when its props are the same, as in the second draw a deferred value of the window makes. */
export const MenuBar = memo(function MenuBar(props: MenuBarProps) {
  const { texts, registry, context } = props;
  const { t, pair, locale } = texts;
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
          {menuEntries(registry, key).map(({ action, separatorAfter }) => {
            const label = shownLabel(action, context, "menu");
            return (
              <div key={label} className="menu-entry-wrap">
                <button
                  type="button"
                  role="menuitem"
                  className="menu-entry"
                  disabled={!isEnabled(action, context)}
                  onClick={() => {
                    if (!action.keepsMenu) onOpenMenu(null);
                    action.run(context);
                  }}
                >
                  <span className="menu-check">{action.checked?.(context) ? "✓" : ""}</span>
                  <span className="menu-label">{label}</span>
                  <span className="menu-shortcut">{action.shortcut ?? ""}</span>
                </button>
                {separatorAfter ? <hr className="menu-separator" /> : null}
              </div>
            );
          })}
        </div>
      ) : null}
    </div>
  );

  const settings = registry.get(MENU_BAR_BUTTON);
  return (
    <nav className="menu-bar" aria-label={t("Главное меню")} ref={bar}>
      {titles.map(([key, title]) => menuButton(key, title))}
      <button
        type="button"
        className="menu-title"
        disabled={!isEnabled(settings, context)}
        onClick={() => {
          onOpenMenu(null);
          settings.run(context);
        }}
      >
        <Title text={labelText(settings.label, texts)} />
      </button>
      {menuButton("help", <Title text={pair("Справка", "Help")} />)}
    </nav>
  );
});
