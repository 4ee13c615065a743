// The shell's page API: everything the page may ask of the desktop host. The real implementation
// talks to WebKitGTK's script message handlers (webkitShell.ts); an in-memory fake host implements
// the same interface for unit tests and the development server.

export type Unlisten = () => void;

export type ResizeEdge = "north" | "south" | "east" | "west" | "north-east" | "north-west" | "south-east" | "south-west";

export interface CloseRequestedEvent {
  /** Keeps the window open; the page then runs its own close flow. */
  preventDefault(): void;
}

export interface ShellWindow {
  minimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  show(): Promise<void>;
  setFocus(): Promise<void>;
  /** Sets the colour of the native window and of the page's web view behind the page. */
  setBackgroundColor(color: string): Promise<void>;
  /** Begins a move of the frameless window from the pointer press in a drag region. */
  startDragging(): Promise<void>;
  /** Begins a resize of the frameless window from one of its edges. */
  startResizing(edge: ResizeEdge): Promise<void>;
  /** The handler decides synchronously; calling preventDefault keeps the window open. */
  onCloseRequested(handler: (event: CloseRequestedEvent) => void): Promise<Unlisten>;
  /** Closes the window without asking the page again. */
  destroy(): Promise<void>;
}

export interface ShellOpener {
  /** Opens an http(s) or mailto address with the system's handler; other schemes are refused. */
  openUrl(url: string): Promise<void>;
  /** Shows a file in the system's file manager. */
  revealItemInDir(path: string): Promise<void>;
}

export interface ShellApi {
  /**
   * Runs a host command by its snake_case name with one object of camelCase arguments. Resolves
   * with the command's JSON answer; rejects with the host's error text (a string).
   */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to a named host event; resolves with the function that unsubscribes. */
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  readonly window: ShellWindow;
  readonly opener: ShellOpener;
}
