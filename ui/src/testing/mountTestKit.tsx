// Drawing React into the test document: a root in an element of its own, taken away whole after
// the test, for the components' tests and the window's.
import { act } from "react";
import { createRoot } from "react-dom/client";
import type { Root } from "react-dom/client";

// React checks that updates in tests happen inside act().
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Mounted {
  /** The element the root draws into, in the document's body. */
  readonly element: HTMLDivElement;
  readonly root: Root;
  /** Unmounts the root and takes its element out of the document. */
  unmount(): void;
}

/** A fresh root in a fresh element of the document. */
export function mountRoot(): Mounted {
  const element = document.createElement("div");
  document.body.append(element);
  const root = createRoot(element);
  return {
    element,
    root,
    unmount() {
      act(() => root.unmount());
      element.remove();
    },
  };
}

/**
 * A fresh root for each test of the file, made before it and taken away after it; read its
 * `element` and `root` inside the test. Call it after the file's own hooks, so that the root goes
 * before what they put back (mocked globals, the media queue).
 */
export function mountEachTest(): Omit<Mounted, "unmount"> {
  let current: Mounted | null = null;
  beforeEach(() => {
    current = mountRoot();
  });
  afterEach(() => {
    current?.unmount();
    current = null;
  });
  const shown = (): Mounted => {
    if (!current) throw new Error("no root is mounted outside a test");
    return current;
  };
  return {
    get element() {
      return shown().element;
    },
    get root() {
      return shown().root;
    },
  };
}
