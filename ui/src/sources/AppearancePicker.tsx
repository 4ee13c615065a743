// The icon and colour choice of a source, used by its menu and by the add-source dialog.

import { ACCENT_COLORS, FEED_ICONS } from "../library/feedAppearance";
import type { Texts } from "../texts/useTexts";

export interface AppearancePickerProps {
  readonly texts: Texts;
  readonly icon: string;
  readonly color: string;
  readonly disabled?: boolean;
  readonly onIcon: (icon: string) => void;
  readonly onColor: (color: string) => void;
}

export function AppearancePicker({ texts, icon, color, disabled = false, onIcon, onColor }: AppearancePickerProps) {
  const { t } = texts;
  return (
    <div className="appearance-picker">
      <div className="appearance-icons" role="group" aria-label={t("Значок источника")}>
        {FEED_ICONS.map((entry) => (
          <button
            type="button"
            key={entry.id}
            className={`appearance-icon${entry.id === icon ? " active" : ""}`}
            title={t(entry.label)}
            aria-label={t(entry.label)}
            aria-pressed={entry.id === icon}
            disabled={disabled}
            onClick={() => onIcon(entry.id)}
          >
            {entry.glyph}
          </button>
        ))}
      </div>
      <div className="appearance-colors" role="group" aria-label={t("Цвет значка источника")}>
        {ACCENT_COLORS.map((entry) => (
          <button
            type="button"
            key={entry.value}
            className={`appearance-color${entry.value === color ? " active" : ""}`}
            title={t(entry.label)}
            aria-label={t(entry.label)}
            aria-pressed={entry.value === color}
            disabled={disabled}
            style={{ background: entry.value }}
            onClick={() => onColor(entry.value)}
          />
        ))}
      </div>
    </div>
  );
}
