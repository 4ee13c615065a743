// The window's dialogs beside the reading panes: the starter catalog, the folder manager, help and
// whether the settings dialog is open, the page's own context menus, and what Escape closes. The
// window places what this hands it; each dialog's state and behaviour live in its own folder.

import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { useRuntime } from "./runtimeContext";
import type { Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import { StarterCatalogDialog } from "../catalog/StarterCatalogDialog";
import { FolderManagerDialog } from "../sources/FolderManagerDialog";
import { HelpDialog } from "../help/HelpDialog";
import { PageContextMenus, visibleText } from "../editing/PageContextMenus";
import type { DialogOpeners } from "../actions/action";

/** The first escape layers: the confirmation answers no before anything else closes. */
const CONFIRMATION_RANK = 20;

export function usePageDialogs() {
  const runtime = useRuntime();
  const { catalog, folders, escapeLayers: escape, sourceMenus, addSource, datePopover, windowMenus } = runtime;
  const closeMenus = windowMenus.closeAll;
  const catalogState = useSyncExternalStore(catalog.subscribe, catalog.get);
  const folderState = useSyncExternalStore(folders.subscribe, folders.get);
  const [helpOpen, setHelpOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [editMenuTarget, setEditMenuTarget] = useState<Element | null>(null);

  // The start-up rule: once the library has loaded, in the same turn as the boot screen goes. The
  // load starts before the page is drawn and may have ended already (an empty library after a
  // reset loads at once); the catalog applies the rule once per run however often it is asked.
  useEffect(() => {
    const persistence = runtime.persistence;
    const apply = () => {
      if (persistence.libraryLoaded) catalog.openAtStartupIfDue();
    };
    apply();
    return persistence.subscribe(apply);
  }, [runtime, catalog]);

  useEffect(() => {
    const confirmations = runtime.confirmations;
    const offFirst = escape.addFirst(CONFIRMATION_RANK, () => {
      if (!confirmations.current()) return false;
      confirmations.answer(false);
      return true;
    });
    const offTogether = escape.addTogether(() => {
      sourceMenus.closeMenus();
      datePopover.close();
      addSource.close();
      catalog.close();
      folders.close();
      setHelpOpen(false);
      setSettingsOpen(false);
      closeMenus();
    });
    return () => {
      offFirst();
      offTogether();
    };
  }, [runtime, escape, catalog, folders, sourceMenus, datePopover, addSource, closeMenus]);

  const openers = useMemo<DialogOpeners>(
    () => ({
      openAddSource: () => addSource.open(),
      openCatalog: () => catalog.openStarterCatalog(),
      openFolderManager: (folderId?: string) => folders.openFolderManager(folderId),
      openHelp: () => {
        closeMenus();
        setHelpOpen(true);
      },
      openSettings: () => {
        closeMenus();
        setSettingsOpen(true);
      },
    }),
    [addSource, catalog, folders, closeMenus],
  );

  /** The window's dialogs that are open, for the overlay stack (which orders them). */
  const openLayers = {
    "folder-manager": folderState.open,
    help: helpOpen,
    settings: settingsOpen,
    starter: catalogState.open,
  };

  const layers = (texts: Texts, library: Snapshot, selectedArticleId: string | null) => (
    <>
      <StarterCatalogDialog texts={texts} catalog={catalog} seen={library.ui.starterCatalogSeen} />
      {helpOpen ? (
        <HelpDialog texts={texts} hotkeysEnabled={library.ui.hotkeysEnabled} onClose={() => setHelpOpen(false)} />
      ) : null}
      <FolderManagerDialog texts={texts} library={library} manager={folders} />
      <PageContextMenus
        texts={texts}
        showToast={runtime.toasts.showToast}
        openUrl={(url) => runtime.client.openUrl(url)}
        openArticleId={selectedArticleId}
        onEditMenu={setEditMenuTarget}
        readerArticle={() => {
          const article = library.articles.find((entry) => entry.id === selectedArticleId);
          if (!article) return null;
          const text = visibleText(article.readerHtml).trim() || article.content.trim() || article.excerpt.trim();
          return { text, title: article.title, articleId: article.id };
        }}
      />
    </>
  );

  const pressEscape = useCallback(() => escape.press(), [escape]);
  const closeSettings = useCallback(() => setSettingsOpen(false), []);
  /** The edit menu is open on Site mode's address field, over the article browser. */
  const addressMenuOpen = editMenuTarget?.closest(".embedded-browser-address") != null;
  return { openers, escapeLayers: escape, pressEscape, openLayers, layers, settingsOpen, closeSettings, addressMenuOpen };
}
