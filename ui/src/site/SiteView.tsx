// The right pane in Site mode: the toolbar above the article browser and the stage, the place the
// host lays the browser over. The page draws only messages on the stage (loading, paused behind a
// dialog, failed); otherwise the browser covers it. After a maintenance close the pane shows the
// article's header and actions without a body until a tab is picked again.

import { useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import type { Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import type { ReadingController, SharedReadingState } from "../articles/readingController";
import { ArticleSourceLine, ArticleTools, ReadingPlaceholder, selectedArticle } from "../articles/RssView";
import { bylineTime } from "../articles/listView";
import { normalizeTextScale } from "../library/uiSettings";
import type { SiteController, SiteState } from "./siteController";
import { normalizeZoom, sourceChoices } from "./siteChoices";
import { ZoomControl } from "./ZoomControl";
import "./site.css";

export interface SiteViewProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly reading: ReadingController;
  readonly state: SharedReadingState;
  readonly site: SiteController;
  readonly hidden: boolean;
  readonly modeTabs: ReactNode;
}

function StageMessage({ texts, site, state }: { texts: Texts; site: SiteController; state: SiteState }) {
  const { t } = texts;
  if (state.status === "loading") {
    return (
      <div className="embedded-browser-message">
        <b>{t("ЗАГРУЖАЮ СТРАНИЦУ…")}</b>
        <span>{t("Сайт откроется в области чтения _kavri.")}</span>
      </div>
    );
  }
  if (state.status === "ready" && state.dialogOpen) {
    return (
      <div className="embedded-browser-message embedded-browser-message-paused" role="status">
        <span className="embedded-browser-message-mark" aria-hidden="true">
          ▣
        </span>
        <b>{t("СТРАНИЦА ВРЕМЕННО СКРЫТА")}</b>
        <span>{t("Закройте диалог, чтобы продолжить просмотр сайта.")}</span>
      </div>
    );
  }
  if (state.status === "error") {
    return (
      <div className="embedded-browser-message error" role="alert">
        <b>{t("СТРАНИЦА НЕ ОТКРЫЛАСЬ")}</b>
        <span>{state.error}</span>
        <button type="button" className="win-button" onClick={site.reloadSiteView}>
          {t("ПОВТОРИТЬ")}
        </button>
      </div>
    );
  }
  return null;
}

function onOff(texts: Texts, on: boolean): string {
  return on ? texts.t("ВКЛ") : texts.t("ВЫКЛ");
}

function Toggle(props: { className: string; on: boolean; title: string; label: string; onClick: () => void }) {
  return (
    <button
      type="button"
      className={`win-button ${props.className}${props.on ? " active" : ""}`}
      aria-pressed={props.on}
      title={props.title}
      onClick={props.onClick}
    >
      {props.label}
    </button>
  );
}

function SiteToolbar({
  texts,
  library,
  site,
  state,
  articleUrl,
  feedId,
  modeTabs,
  openUrl,
}: {
  texts: Texts;
  library: Snapshot;
  site: SiteController;
  state: SiteState;
  articleUrl: string;
  feedId: string;
  modeTabs: ReactNode;
  openUrl: (url: string) => void;
}) {
  const { t } = texts;
  const address = site.shownAddress();
  const choices = sourceChoices(library.ui, feedId);
  const textScale = normalizeZoom(normalizeTextScale(library.ui.textScale));
  return (
    <div className="reader-toolbar embedded-browser-toolbar">
      {modeTabs}
      <label className="embedded-browser-address" title={address}>
        <span aria-hidden="true">▣</span>
        <input
          type="url"
          readOnly
          value={address}
          aria-label={t("Адрес открытой страницы")}
          onFocus={(event) => event.currentTarget.select()}
        />
      </label>
      <button
        type="button"
        className="win-button embedded-browser-copy"
        title={t("Копировать полный адрес")}
        aria-label={t("Копировать полный адрес")}
        onClick={site.copySiteAddress}
      >
        ▣
      </button>
      {state.safeMode ? (
        <div className="embedded-browser-temporary-controls">
          <span
            className="embedded-browser-temporary-note"
            title={t("Внешняя страница открыта временно: применены глобальные безопасные настройки.")}
          >
            {t("ЗАЩИЩЁННЫЙ РЕЖИМ")}
          </span>
          <ZoomControl
            texts={texts}
            zoom={state.temporaryZoom}
            overridden={state.temporaryZoom !== textScale}
            onStep={site.stepSiteZoom}
            onReset={site.resetSiteZoom}
          />
          <button type="button" className="win-button embedded-browser-return" onClick={() => site.openSiteView(articleUrl)}>
            {t("← К СТАТЬЕ")}
          </button>
        </div>
      ) : (
        <div className="embedded-browser-source-controls" role="group" aria-label={t("Параметры сайта для источника")}>
          <ZoomControl
            texts={texts}
            zoom={choices.zoom}
            overridden={choices.zoomOverridden}
            onStep={site.stepSiteZoom}
            onReset={site.resetSiteZoom}
          />
          <Toggle
            className="website-audio-toggle"
            on={choices.audio}
            title={t("Включает или выключает звук на этом сайте.")}
            label={`${choices.audio ? "\u{1F50A}\uFE0E" : "\u{1F507}\uFE0E"} ${t("ЗВУК:")} ${onOff(texts, choices.audio)}`}
            onClick={site.toggleSiteAudio}
          />
          <Toggle
            className="website-dark-toggle"
            on={choices.dark}
            title={t("В тёмной теме приложения показывает этот сайт в тёмном оформлении.")}
            label={`${t("◐ ТЁМНАЯ:")} ${onOff(texts, choices.dark)}`}
            onClick={site.toggleSiteDark}
          />
          <Toggle
            className="website-mobile-toggle"
            on={choices.mobile}
            title={t("Переключает сайт между мобильной и полной версией.")}
            label={`${t("▣ ВЕРСИЯ:")} ${choices.mobile ? t("МОБ") : t("ПК")}`}
            onClick={site.toggleSiteMobile}
          />
          <Toggle
            className="website-adblock-toggle"
            on={choices.adBlock}
            title={t("Блокирует рекламу и известные трекеры на этом сайте.")}
            label={`${t("⊘ ФИЛЬТР:")} ${onOff(texts, choices.adBlock)}`}
            onClick={site.toggleSiteAdBlock}
          />
        </div>
      )}
      <button type="button" className="win-button embedded-browser-reload" onClick={site.reloadSiteView}>
        {t("↻ ПЕРЕЗАГРУЗИТЬ")}
      </button>
      <a
        className="win-button original-link"
        href={address}
        onClick={(event) => {
          event.preventDefault();
          if (address !== "") openUrl(address);
        }}
      >
        {address === articleUrl ? t("ОРИГИНАЛ ↗") : t("ОТКРЫТЬ В БРАУЗЕРЕ ↗")}
      </a>
    </div>
  );
}

export function SiteView({ texts, library, reading, state, site, hidden, modeTabs }: SiteViewProps) {
  const { t } = texts;
  const siteState = useSyncExternalStore(site.subscribe, site.get);
  const selected = selectedArticle(library, state);
  if (!selected) return <ReadingPlaceholder texts={texts} hidden={hidden} />;
  const { article, feed } = selected;
  const showing = siteState.siteArticleId === article.id;
  if (!showing) {
    return (
      <section className="reader-pane pane rss-view site-view" aria-label={t("Просмотр публикации")} hidden={hidden}>
        <div className="reader-toolbar">
          {modeTabs}
          <ArticleTools texts={texts} article={article} reading={reading} />
        </div>
        <div className="reader-scroll">
          <article className="reader-body">
            <ArticleSourceLine feed={feed} />
            <h1 className="reader-title">{article.title}</h1>
            <p className="reader-byline">{bylineTime(article.publishedAt, texts.locale)}</p>
          </article>
        </div>
      </section>
    );
  }
  return (
    <section className="reader-pane pane site-view embedded-browser-pane" aria-label={t("Просмотр публикации")} hidden={hidden}>
      <SiteToolbar
        texts={texts}
        library={library}
        site={site}
        state={siteState}
        articleUrl={article.url}
        feedId={article.feedId}
        modeTabs={modeTabs}
        openUrl={(url) => reading.openLink(url)}
      />
      <div className="embedded-browser-shell">
        <div className="embedded-webview-stage" ref={hidden ? undefined : site.attachStage} aria-live="polite">
          <StageMessage texts={texts} site={site} state={siteState} />
        </div>
      </div>
    </section>
  );
}
