// The three panes with their splitters. Their widths follow the workspace's width (never in the
// narrow layout, where one pane at a time is shown and nothing is fitted).

import { useCallback, useEffect } from "react";
import type { CSSProperties, ReactNode, RefObject } from "react";
import { fitPanesToWidth, NARROW_LAYOUT_MAX, resizePaneBoundary, workspaceSizeVariables } from "../layout/paneLayout";
import type { PaneBoundary } from "../layout/paneLayout";
import type { UiSettings } from "../library/records";
import { PANE_LIMITS } from "../library/uiSettings";
import type { Texts } from "../texts/useTexts";
import type { SectionTab } from "./SectionTabs";
import { Splitter } from "./Splitter";
import type { DragStart } from "./Splitter";

export interface WorkspaceProps {
  readonly texts: Texts;
  readonly ui: UiSettings;
  /** The settings as they are now, read at the start of a drag. */
  readonly currentUi: () => UiSettings;
  readonly updateUi: (change: (settings: UiSettings) => UiSettings) => void;
  readonly narrow: boolean;
  readonly sectionTab: SectionTab;
  readonly element: RefObject<HTMLDivElement | null>;
  readonly workspaceWidth: () => number;
  /** The pane of a section, hidden when the narrow layout shows another. */
  readonly pane: (tab: SectionTab, hidden: boolean) => ReactNode;
}

export function Workspace(props: WorkspaceProps) {
  const { texts, ui, updateUi, narrow, element, currentUi, workspaceWidth } = props;
  const { t } = texts;

  // Fitting the panes whenever the workspace's width changes.
  useEffect(() => {
    const workspace = element.current;
    if (!workspace) return;
    const fit = (width: number) => {
      if (width > NARROW_LAYOUT_MAX) updateUi((settings) => fitPanesToWidth(settings, width));
    };
    fit(workspace.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) fit(entry.contentRect.width);
    });
    observer.observe(workspace);
    return () => observer.disconnect();
  }, [element, updateUi]);

  const beginDrag = useCallback(
    (boundary: PaneBoundary, x: number): DragStart | null => {
      if (!element.current) return null;
      const settings = currentUi();
      return {
        boundary,
        x,
        sources: settings.sourcesPaneWidth,
        list: settings.articlesPaneWidth,
        workspaceWidth: element.current.clientWidth,
      };
    },
    [element, currentUi],
  );
  const drag = useCallback(
    (start: DragStart, delta: number) =>
      updateUi((settings) =>
        resizePaneBoundary(
          { ...settings, sourcesPaneWidth: start.sources, articlesPaneWidth: start.list },
          start.boundary,
          delta,
          start.workspaceWidth,
        ),
      ),
    [updateUi],
  );
  const step = useCallback(
    (boundary: PaneBoundary, delta: number) =>
      updateUi((settings) => resizePaneBoundary(settings, boundary, delta, workspaceWidth())),
    [updateUi, workspaceWidth],
  );

  const hidden = (tab: SectionTab) => narrow && props.sectionTab !== tab;
  const splitter = (boundary: PaneBoundary, label: string, limits: { min: number; max: number }, value: number) =>
    narrow ? null : (
      <Splitter
        boundary={boundary}
        label={label}
        min={limits.min}
        max={limits.max}
        value={value}
        beginDrag={beginDrag}
        drag={drag}
        step={step}
      />
    );

  return (
    <div className={`workspace density-${ui.feedDensity}`} style={workspaceSizeVariables(ui) as CSSProperties} ref={element}>
      {props.pane("sources", hidden("sources"))}
      {splitter("sources", t("Изменить ширину панели источников"), PANE_LIMITS.sourcesPaneWidth, ui.sourcesPaneWidth)}
      {props.pane("feed", hidden("feed"))}
      {splitter("articles", t("Изменить ширину списка публикаций"), PANE_LIMITS.articlesPaneWidth, ui.articlesPaneWidth)}
      {props.pane("reader", hidden("reader"))}
    </div>
  );
}
