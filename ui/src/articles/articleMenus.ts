// What the article list asks of the sources pane's menus and its add-source dialog. Those live in
// sources/, which stands above this folder; the window hands them in through this shape.

export interface ArticleMenus {
  openSourceMenu(feedId: string, x: number, y: number, articleId?: string | null): void;
  openAddSource(): void;
}
