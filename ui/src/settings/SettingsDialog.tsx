// The settings dialog: the user's standing choices in six sections. Every control writes its
// setting at once (the change set carries it to the store); there is nothing to apply or cancel,
// so closing the dialog in any way keeps what was changed.

import type { ReactNode } from "react";
import type { FontChoice, Theme, UiSettings } from "../library/records";
import { REFRESH_INTERVALS } from "../library/uiSettings";
import type { Texts } from "../texts/useTexts";
import { ContentFilterStatus } from "./ContentFilterStatus";
import type { ContentFilterStatusProps } from "./ContentFilterStatus";
import { darkAppearanceDescription, withFlag, withFontChoice, withRefreshInterval, withSystemFontFamily } from "./settingsWrites";
import type { SettingsFlag } from "./settingsWrites";
import "./settings.css";

export type FilterListState = Omit<ContentFilterStatusProps, "texts">;

export interface SettingsDialogProps {
  readonly texts: Texts;
  readonly ui: UiSettings;
  readonly theme: Theme;
  readonly updateUi: (change: (settings: UiSettings) => UiSettings) => void;
  readonly filters: FilterListState;
  /** The view-mode memory switch: it also resets what the right pane shows. */
  readonly setRememberViewModes: (on: boolean) => void;
  /** The grouping switch, which also keeps each list view's own state. */
  readonly toggleGrouping: () => void;
  /** The database section's content. */
  readonly storage: ReactNode;
  readonly onClose: () => void;
}

/** The three embedded fonts, in the order offered, with what each is like. */
export const FONT_RECORDS: ReadonlyArray<{ readonly id: FontChoice; readonly label: string; readonly description: string }> = [
  { id: "pt-mono", label: "PT Mono", description: "Спокойный классический моноширинный" },
  { id: "jetbrains-mono", label: "JetBrains Mono", description: "Чёткий и компактный для длинных заголовков" },
  { id: "ibm-plex-mono", label: "IBM Plex Mono", description: "Технический характер и открытые формы" },
];

interface SwitchProps {
  readonly name: string;
  readonly on: boolean;
  readonly title: string;
  readonly description: string;
  readonly onChange: (on: boolean) => void;
}

function SettingsSwitch({ name, on, title, description, onChange }: SwitchProps) {
  return (
    <label className={`settings-switch${on ? " on" : ""}`} data-setting={name}>
      <input
        type="checkbox"
        className="settings-switch-input"
        checked={on}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="settings-switch-box" aria-hidden="true">
        {on ? "✓" : ""}
      </span>
      <span className="settings-switch-text">
        <b>{title}</b>
        <small>{description}</small>
      </span>
    </label>
  );
}

function Section(props: {
  readonly id: string;
  readonly title: string;
  readonly subtitle: string;
  readonly children: ReactNode;
}) {
  return (
    <section className={`settings-section settings-${props.id}`} aria-labelledby={`settings-${props.id}-title`}>
      <header className="settings-section-head">
        <b id={`settings-${props.id}-title`}>{props.title}</b>
        <small>{props.subtitle}</small>
      </header>
      {props.children}
    </section>
  );
}

export function SettingsDialog(props: SettingsDialogProps) {
  const { texts, ui, theme, updateUi, filters, onClose } = props;
  const { t, pair } = texts;
  const flag = (name: SettingsFlag, title: string, onText: string, offText: string, change?: (on: boolean) => void) => (
    <SettingsSwitch
      name={name}
      on={ui[name]}
      title={t(title)}
      description={t(ui[name] ? onText : offText)}
      onChange={change ?? ((on) => updateUi((settings) => withFlag(settings, name, on)))}
    />
  );
  const font = FONT_RECORDS.find((record) => record.id === ui.fontChoice);

  return (
    <div className="modal-backdrop">
      <div className="dialog settings-dialog" role="dialog" aria-modal="true" aria-labelledby="settings-dialog-title">
        <header className="dialog-title">
          <span id="settings-dialog-title">
            <span aria-hidden="true">⚙ </span>
            {t("НАСТРОЙКИ")}
          </span>
          <button type="button" className="dialog-close" aria-label={t("Закрыть")} onClick={onClose}>
            ×
          </button>
        </header>
        <div className="settings-body">
          <Section id="viewing" title={t("ПРОСМОТР ПУБЛИКАЦИЙ")} subtitle={t("Поведение правой панели")}>
            {flag(
              "rememberSourceViewModes",
              "ЗАПОМИНАТЬ РЕЖИМ ДЛЯ КАЖДОГО ИСТОЧНИКА",
              "RSS, «Чтение» или «Сайт» сохраняется отдельно для каждого источника",
              "Каждая новая публикация открывается в RSS; сохранённые ранее варианты не удаляются",
              props.setRememberViewModes,
            )}
          </Section>

          <Section id="feed" title={t("ЛЕНТА")} subtitle={t("Обновление и организация публикаций")}>
            {flag(
              "refreshFeedsOnStartup",
              "ОБНОВЛЯТЬ ИСТОЧНИКИ ПРИ ЗАПУСКЕ",
              "После запуска новые публикации загружаются автоматически",
              "При запуске используется локальная база; обновить источники можно вручную",
            )}
            {flag(
              "periodicRefreshEnabled",
              "ОБНОВЛЯТЬ ИСТОЧНИКИ ПО РАСПИСАНИЮ",
              "Новые публикации загружаются в фоне, пока приложение открыто и находится в сети",
              "Периодическое обновление отключено; запуск и ручное обновление работают отдельно",
            )}
            <label className={`settings-field nested${ui.periodicRefreshEnabled ? "" : " disabled"}`}>
              <b>{t("ИНТЕРВАЛ АВТООБНОВЛЕНИЯ")}</b>
              <select
                className="settings-interval"
                value={ui.refreshIntervalMinutes}
                disabled={!ui.periodicRefreshEnabled}
                onChange={(event) => {
                  const value = event.target.value;
                  updateUi((settings) => withRefreshInterval(settings, value));
                }}
              >
                {REFRESH_INTERVALS.map((minutes) => (
                  <option key={minutes} value={minutes}>
                    {`${minutes} ${pair("мин", "min")}${minutes === 30 ? pair(" · рекомендуется", " · recommended") : ""}`}
                  </option>
                ))}
              </select>
              <small>{t("30 минут — спокойный баланс между свежестью ленты, трафиком и нагрузкой на сайты.")}</small>
            </label>
            {flag(
              "groupSimilar",
              "ГРУППИРОВАТЬ ПОХОЖИЕ ПУБЛИКАЦИИ",
              "Объединяет материалы об одном событии и сохраняет исходные публикации внутри группы",
              "Объединяет материалы об одном событии и сохраняет исходные публикации внутри группы",
              () => props.toggleGrouping(),
            )}
          </Section>

          <Section id="site" title={t("РЕЖИМ «САЙТ»")} subtitle={t("Встроенный браузер WebKitGTK")}>
            {flag(
              "adBlockEnabled",
              "БЛОКИРОВАТЬ РЕКЛАМУ И ТРЕКЕРЫ ПО УМОЛЧАНИЮ",
              "Включено для источников без персонального выбора; изменить можно в панели режима «Сайт»",
              "Новые источники открываются без фильтрации; индивидуальный выбор сохраняется отдельно",
            )}
            <SettingsSwitch
              name="darkenWebsites"
              on={ui.darkenWebsites}
              title={t("ТЁМНОЕ ОТОБРАЖЕНИЕ ПО УМОЛЧАНИЮ")}
              description={t(darkAppearanceDescription(ui.darkenWebsites, theme))}
              onChange={(on) => updateUi((settings) => withFlag(settings, "darkenWebsites", on))}
            />
            <ContentFilterStatus texts={texts} {...filters} />
          </Section>

          <Section id="interface" title={t("ИНТЕРФЕЙС")} subtitle={t("Шрифт приложения")}>
            <label className="settings-field">
              <b>{t("ШРИФТ ИНТЕРФЕЙСА")}</b>
              <select
                className="settings-font"
                value={ui.fontChoice}
                onChange={(event) => {
                  const value = event.target.value;
                  updateUi((settings) => withFontChoice(settings, value));
                }}
              >
                {FONT_RECORDS.map((record) => (
                  <option key={record.id} value={record.id}>
                    {record.label}
                  </option>
                ))}
                <option value="system">{t("Системный шрифт")}</option>
              </select>
              <small>{font ? t(font.description) : t("Используется шрифт, установленный в системе.")}</small>
            </label>
            {ui.fontChoice === "system" ? (
              <label className="settings-field">
                <b>{t("ИМЯ СИСТЕМНОГО ШРИФТА")}</b>
                <input
                  type="text"
                  className="settings-font-name"
                  value={ui.systemFontFamily}
                  maxLength={80}
                  placeholder="Consolas"
                  spellCheck={false}
                  autoComplete="off"
                  onChange={(event) => {
                    const typed = event.target.value;
                    updateUi((settings) => withSystemFontFamily(settings, typed));
                  }}
                />
              </label>
            ) : null}
            <div className="settings-font-preview" role="group" aria-label={t("Предпросмотр шрифта")}>
              <small>{t("ПРЕДПРОСМОТР")}</small>
              <b>{t("Заголовок публикации")}</b>
              <span>{t("0123456789 · Кириллица и Latin")}</span>
            </div>
          </Section>

          <Section id="storage" title={t("ДАННЫЕ И ХРАНИЛИЩЕ")} subtitle={t("Рабочая база SQLite")}>
            {props.storage}
          </Section>

          <Section id="controls" title={t("УПРАВЛЕНИЕ")} subtitle={t("Клавиатура и быстрые действия")}>
            {flag(
              "hotkeysEnabled",
              "ИСПОЛЬЗОВАТЬ ГОРЯЧИЕ КЛАВИШИ",
              "Включено; полный список находится в справке",
              "Отключено; Esc и Alt+F4 остаются активны",
            )}
          </Section>
        </div>
        <footer className="dialog-actions settings-footer">
          <small>{t("Изменения сохраняются автоматически")}</small>
          <button type="button" className="dialog-button primary" onClick={onClose}>
            {pair("ГОТОВО", "DONE")}
          </button>
        </footer>
      </div>
    </div>
  );
}
