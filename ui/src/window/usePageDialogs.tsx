// The window's dialogs beside the reading panes: the starter catalog, the folder manager, help and
// whether the settings dialog is open, the page's own context menus, and what Escape closes. The
// window places what this hands it; each dialog's state and behaviour live in its own folder.

import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { AppRuntime } from "./appRuntime";
import type { Snapshot } from "../library/records";
import type { Texts } from "../texts/useTexts";
import type { ReadingController } from "../articles/readingController";
import { folderSelection } from "../articles/selection";
import { CatalogController } from "../catalog/catalogController";
import { StarterCatalogDialog } from "../catalog/StarterCatalogDialog";
import { FolderManagerController } from "../sources/folderManagerController";
import { FolderManagerDialog } from "../sources/FolderManagerDialog";
import { HelpDialog } from "../help/HelpDialog";
import { PageContextMenus, visibleText } from "../editing/PageContextMenus";
import { EscapeLayers } from "../feedback/escapeLayers";
import type { DialogOpeners } from "../actions/action";

/** The first escape layers: the confirmation answers no before anything else closes. */
const CONFIRMATION_RANK = 20;

export function usePageDialogs(runtime: AppRuntime, reading: () => ReadingController, closeMenus: () => void) {
  const [services] = useState(() => {
    const catalog = new CatalogController({
      store: runtime.store,
      clock: runtime.clock,
      fetchFeed: (url, etag, lastModified, force) => runtime.client.fetchFeed(url, etag, lastModified, force),
      showToast: runtime.toasts.showToast,
      showAll: (articleId) => reading().showAllWithArticle(articleId),
      closeMenus: () => {
        reading().closeMenus();
        closeMenus();
      },
    });
    const folders = new FolderManagerController({
      store: runtime.store,
      clock: runtime.clock,
      showToast: runtime.toasts.showToast,
      confirmations: runtime.confirmations,
      markFolderRead: (id) => reading().markFolderRead(id),
      folderDeleted: (id) => reading().leaveSelection(folderSelection(id)),
      closeMenus: () => {
        reading().closeSourceMenu();
        reading().closeFolderMenu();
        closeMenus();
      },
    });
    return { catalog, folders, escape: new EscapeLayers() };
  });
  const { catalog, folders, escape } = services;
  const catalogState = useSyncExternalStore(catalog.subscribe, catalog.get);
  const folderState = useSyncExternalStore(folders.subscribe, folders.get);
  const [helpOpen, setHelpOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [editMenuTarget, setEditMenuTarget] = useState<Element | null>(null);

  // The start-up rule: once the library has loaded, in the same turn as the boot screen goes.
  useEffect(() => {
    const persistence = runtime.persistence;
    let done = persistence.libraryLoaded;
    return persistence.subscribe(() => {
      if (done || !persistence.libraryLoaded) return;
      done = true;
      catalog.openAtStartupIfDue();
    });
  }, [runtime, catalog]);

  useEffect(() => {
    const confirmations = runtime.confirmations;
    const offFirst = escape.addFirst(CONFIRMATION_RANK, () => {
      if (!confirmations.current()) return false;
      confirmations.answer(false);
      return true;
    });
    const offTogether = escape.addTogether(() => {
      reading().closeMenus();
      reading().closeAddSource();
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
  }, [runtime, escape, catalog, folders, reading, closeMenus]);

  const openers = useMemo<DialogOpeners>(
    () => ({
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
    [catalog, folders, closeMenus],
  );

  /** The dialog key for the focus trap, the topmost first. */
  const activeDialog = folderState.open
    ? "folder-manager"
    : helpOpen
      ? "help"
      : settingsOpen
        ? "settings"
        : catalogState.open
          ? "starter"
          : "";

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
  return { openers, escapeLayers: escape, pressEscape, activeDialog, layers, settingsOpen, closeSettings, addressMenuOpen };
}
