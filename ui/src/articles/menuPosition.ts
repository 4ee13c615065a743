// Where the source and folder menus open: at the pointer or under their button, kept inside the window.

export interface Point {
  readonly x: number;
  readonly y: number;
}

export function sourceMenuPosition(point: Point, windowWidth: number, windowHeight: number): Point {
  const width = Math.min(300, windowWidth - 16);
  const height = Math.min(560, windowHeight - 16);
  return {
    x: Math.max(8, Math.min(point.x, windowWidth - width - 8)),
    y: Math.max(8, Math.min(point.y, windowHeight - height - 8)),
  };
}

export function folderMenuPosition(point: Point, windowWidth: number, windowHeight: number): Point {
  return {
    x: Math.max(8, Math.min(point.x, windowWidth - 266)),
    y: Math.max(8, Math.min(point.y, windowHeight - 180)),
  };
}

/** An options button opens its menu under its right part. */
export function underButton(rect: { right: number; bottom: number }, menuOffset: number): Point {
  return { x: rect.right - menuOffset, y: rect.bottom + 3 };
}
