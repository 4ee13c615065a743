// One change set as the host's apply_persisted_changes reads it: the records to write and the ids
// to delete, with the theme, backup settings and interface settings whole.

import type { Article, ArticleBodyChange, BackupSettings, Feed, Folder, Theme, UiSettings } from "./records";

export interface PersistedChanges {
  readonly upsertFolders: readonly Folder[];
  readonly deleteFolderIds: readonly string[];
  readonly upsertFeeds: readonly Feed[];
  readonly deleteFeedIds: readonly string[];
  readonly upsertArticles: readonly Article[];
  readonly upsertArticleBodies: readonly ArticleBodyChange[];
  readonly deleteArticleIds: readonly string[];
  readonly theme: Theme | null;
  readonly backup: BackupSettings;
  readonly ui: UiSettings;
}
