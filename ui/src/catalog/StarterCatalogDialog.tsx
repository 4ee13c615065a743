// The starter catalog: a region, a search and an order above; the categories on the left; the
// entries of the current category on the right; what is selected and the add button below.

import { useSyncExternalStore } from "react";
import type { Texts } from "../texts/useTexts";
import { localeTag } from "../texts/translate";
import { SourceGlyph } from "../media/MediaImage";
import { STARTER_VERIFIED_ON } from "./catalogEntries";
import type { StarterRegion } from "./catalogEntries";
import type { CatalogController } from "./catalogController";
import type { StarterOrder } from "./starterCatalog";
import {
  allOfCategorySelected,
  categoryCount,
  selectedEntries,
  shownHost,
  starterCategoriesForRegion,
  starterCategory,
  starterEntriesForRegion,
  visibleStarterEntries,
} from "./starterCatalog";
import "./catalog.css";

export interface StarterCatalogDialogProps {
  readonly texts: Texts;
  readonly catalog: CatalogController;
  readonly seen: boolean;
}

const REGIONS: ReadonlyArray<readonly [StarterRegion, string]> = [
  ["ru", "Русский · Россия и СНГ"],
  ["en", "English · International"],
];

export function StarterCatalogDialog({ texts, catalog, seen }: StarterCatalogDialogProps) {
  const { t, locale } = texts;
  const state = useSyncExternalStore(catalog.subscribe, catalog.get);
  if (!state.open) return null;
  const { region, busy, selection, search } = state;
  const categories = starterCategoriesForRegion(region);
  const current = starterCategory(state.category, locale);
  const entries = visibleStarterEntries({ region, category: state.category, search, order: state.order, locale });
  const selected = new Set(selection);
  const selectedCount = selectedEntries(selection, region).length;
  const allSelected = allOfCategorySelected(selection, region, state.category);
  const verified = STARTER_VERIFIED_ON.toLocaleDateString(localeTag(locale));

  return (
    <div className="modal-backdrop">
      <div className="dialog tall-dialog starter-dialog" role="dialog" aria-modal="true" aria-labelledby="starter-title">
        <header className="dialog-title">
          <span id="starter-title">
            <span aria-hidden="true">▦ </span>
            {t("КАТАЛОГ ИСТОЧНИКОВ")}
          </span>
          <button
            type="button"
            className="dialog-close"
            aria-label={t("Закрыть")}
            disabled={busy}
            onClick={() => catalog.close()}
          >
            ×
          </button>
        </header>
        <div className="starter-toolbar">
          <label className="starter-field">
            <span className="field-label">{t("ЯЗЫК И РЕГИОН")}</span>
            <select
              className="text-field"
              value={region}
              disabled={busy}
              onChange={(event) => catalog.setStarterRegion(event.target.value as StarterRegion)}
            >
              {REGIONS.map(([id, label]) => (
                <option key={id} value={id}>
                  {t(label)}
                </option>
              ))}
            </select>
          </label>
          <label className="starter-field starter-search">
            <span className="field-label">{t("ПОИСК ПО ИСТОЧНИКАМ")}</span>
            <input
              className="text-field"
              type="search"
              placeholder={t("Название или адрес…")}
              value={search}
              disabled={busy}
              onChange={(event) => catalog.setSearch(event.target.value)}
            />
          </label>
          <label className="starter-field">
            <span className="field-label">{t("СОРТИРОВКА")}</span>
            <select
              className="text-field"
              value={state.order}
              disabled={busy}
              onChange={(event) => catalog.setOrder(event.target.value as StarterOrder)}
            >
              <option value="recommended">{t("Сначала рекомендуемые")}</option>
              <option value="alphabetical">{t("По алфавиту")}</option>
            </select>
          </label>
        </div>
        <div className="starter-body">
          <nav className="starter-categories" aria-label={t("КАТЕГОРИИ")}>
            <div className="starter-column-title">
              <b>{t("КАТЕГОРИИ")}</b>
              <small>{t("{count} источников", { count: starterEntriesForRegion(region).length })}</small>
            </div>
            {categories.map((id) => {
              const category = starterCategory(id, locale);
              return (
                <button
                  type="button"
                  key={id}
                  className={`dialog-choice starter-category${id === state.category ? " chosen" : ""}`}
                  aria-pressed={id === state.category}
                  disabled={busy}
                  onClick={() => catalog.setCategory(id)}
                >
                  <SourceGlyph icon={category.icon} color={category.color} />
                  <span className="starter-category-text">
                    <b>{category.label}</b>
                    <small>{category.description}</small>
                  </span>
                  <span className="starter-category-count">{categoryCount(region, id, selection, search, locale)}</span>
                </button>
              );
            })}
            <div className="starter-category-actions">
              <button type="button" className="dialog-button" disabled={busy} onClick={() => catalog.selectRecommended()}>
                <span aria-hidden="true">✓ </span>
                {t("ВЫБРАТЬ РЕКОМЕНДАЦИИ")}
              </button>
              <button
                type="button"
                className="dialog-button"
                disabled={busy || selectedCount === 0}
                onClick={() => catalog.clearSelection()}
              >
                <span aria-hidden="true">× </span>
                {t("СНЯТЬ ВЫБОР")}
              </button>
            </div>
          </nav>
          <section className="starter-panel" aria-labelledby="starter-category-title">
            <header className="starter-panel-header">
              <SourceGlyph icon={current.icon} color={current.color} />
              <span className="starter-category-text">
                <b id="starter-category-title">{current.label}</b>
                <small>{current.description}</small>
              </span>
              <button
                type="button"
                className="dialog-button"
                disabled={busy}
                onClick={() => catalog.toggleStarterCategory(state.category)}
              >
                {allSelected ? t("СНЯТЬ РАЗДЕЛ") : t("ВЫБРАТЬ РАЗДЕЛ")}
              </button>
            </header>
            {entries.length === 0 ? (
              <div className="starter-empty">
                <span className="nothing-found-mark" aria-hidden="true">
                  ?
                </span>
                <p>{t("Нет источников по этому запросу.")}</p>
                <button type="button" className="dialog-button" disabled={busy} onClick={() => catalog.setSearch("")}>
                  {t("СБРОСИТЬ ПОИСК")}
                </button>
              </div>
            ) : (
              <ul className="starter-entries">
                {entries.map((entry) => (
                  <li key={entry.id}>
                    <label className={`starter-entry${selected.has(entry.id) ? " selected" : ""}`}>
                      <input
                        type="checkbox"
                        checked={selected.has(entry.id)}
                        disabled={busy}
                        onChange={() => catalog.toggleStarterEntry(entry.id)}
                      />
                      <span className="starter-entry-text">
                        <b>{entry.name}</b>
                        <small>{shownHost(entry.url)}</small>
                      </span>
                      <span className="starter-marks">
                        <span className="starter-mark verified">{t("ПРОВЕРЕНО")}</span>
                        {entry.featured ? <span className="starter-mark featured">{t("РЕКОМЕНДУЕМ")}</span> : null}
                      </span>
                    </label>
                  </li>
                ))}
              </ul>
            )}
            <p className="starter-note">
              <b>{t("АДРЕСА ПРОВЕРЕНЫ: {date}", { date: verified })}</b>
              <span>{t("Другие источники можно добавить вручную")}</span>
            </p>
          </section>
        </div>
        {state.error !== "" ? (
          <p className="form-error starter-error" role="alert">
            <b aria-hidden="true">!</b> {state.error}
          </p>
        ) : null}
        <footer className="dialog-actions starter-footer">
          <span className="starter-selected" aria-live="polite">
            {busy
              ? t("ДОБАВЛЯЮ {current} / {total}…", { current: state.progress.current, total: state.progress.total })
              : t("ВЫБРАНО: {count}", { count: selectedCount })}
          </span>
          <button
            type="button"
            className="dialog-button primary"
            disabled={busy || selectedCount === 0}
            onClick={() => void catalog.subscribeStarterSelection()}
          >
            {t("ДОБАВИТЬ ВЫБРАННОЕ")}
          </button>
          <button type="button" className="dialog-button" disabled={busy} onClick={() => catalog.skipStarterCatalog()}>
            {seen ? t("ЗАКРЫТЬ") : t("ПРОДОЛЖИТЬ БЕЗ ПОДПИСОК")}
          </button>
        </footer>
      </div>
    </div>
  );
}
