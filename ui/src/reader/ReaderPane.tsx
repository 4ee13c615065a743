// The right pane: the article in its view mode, with the mode tabs at the start of its toolbar.

import type { ReactNode } from "react";
import type { Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import type { ReadingController, SharedReadingState } from "../articles/readingController";
import { RssView } from "../articles/RssView";
import type { ReaderController, ReaderViewState } from "./readerController";
import { ModeTabs } from "./ModeTabs";
import { ReaderView } from "./ReaderView";

export interface ReaderPaneProps {
  readonly texts: Texts;
  readonly library: Snapshot;
  readonly reading: ReadingController;
  readonly state: SharedReadingState;
  readonly reader: ReaderController;
  readonly readerState: ReaderViewState;
  readonly hidden: boolean;
  /** Site mode: its tab and its view, given the tab strip. */
  readonly onSite?: () => void;
  readonly siteView?: (modeTabs: ReactNode) => ReactNode;
}

export function ReaderPane(props: ReaderPaneProps) {
  const { texts, reader, readerState } = props;
  const tabs = (
    <ModeTabs
      texts={texts}
      mode={readerState.viewMode}
      onRss={() => reader.showRssView()}
      onReader={() => reader.showReaderView()}
      onSite={props.onSite}
    />
  );
  if (readerState.viewMode === "reader") return <ReaderView {...props} modeTabs={tabs} />;
  if (readerState.viewMode === "site" && props.siteView) return props.siteView(tabs);
  return (
    <RssView
      texts={texts}
      library={props.library}
      reading={props.reading}
      state={props.state}
      hidden={props.hidden}
      modeTabs={tabs}
      scrollRequest={readerState.scrollRequest}
    />
  );
}
