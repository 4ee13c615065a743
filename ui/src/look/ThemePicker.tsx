import { useEffect, useRef } from "react";
import type { Texts } from "../texts/useTexts";
import { DARK_SCHEMES, LIGHT_SCHEMES } from "../library/colorSchemes";
import type { ColorScheme } from "../library/colorSchemes";

export interface ThemePickerProps {
  readonly texts: Texts;
  readonly current: string;
  readonly onPick: (id: string) => void;
  readonly onClose: () => void;
}

export function ThemePicker(props: ThemePickerProps) {
  const { t } = props.texts;
  const panel = useRef<HTMLDivElement>(null);
  const { onClose } = props;

  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as HTMLElement;
      if (panel.current?.contains(target) || target.closest(".scheme-gallery-button")) return;
      onClose();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [onClose]);

  const section = (title: string, schemes: readonly ColorScheme[]) => (
    <section className="theme-picker-section">
      <h3>{t(title)}</h3>
      <div className="theme-picker-grid">
        {schemes.map((scheme) => (
          <button
            type="button"
            key={scheme.id}
            className={`theme-option${scheme.id === props.current ? " selected" : ""}`}
            data-scheme-id={scheme.id}
            aria-pressed={scheme.id === props.current}
            onClick={() => props.onPick(scheme.id)}
          >
            <span className="theme-swatches" aria-hidden="true">
              {scheme.colors.map((color) => (
                <i key={color} style={{ background: color }} />
              ))}
            </span>
            <b>{t(scheme.label)}</b>
            <small>{t(scheme.description)}</small>
          </button>
        ))}
      </div>
    </section>
  );

  return (
    <div className="theme-picker" role="dialog" aria-label={t("Цветовые темы _kavri")} ref={panel}>
      <header className="theme-picker-header">
        <span>{t("ЦВЕТОВЫЕ СХЕМЫ")}</span>
        <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={props.onClose}>
          ×
        </button>
      </header>
      {section("СВЕТЛЫЕ", LIGHT_SCHEMES)}
      {section("ТЁМНЫЕ", DARK_SCHEMES)}
    </div>
  );
}
