// Reading a parsed page that may be hostile: an element with a `name` (or `id`) stands in for the
// document's property of that name (`<img name=head>` is `document.head`), and a form's controls
// for the form's (`<input name=parentNode>` is the form's `parentNode`). So those names are
// removed from a page as soon as it is parsed, the page's document is read only through its
// prototype's own getters and methods, and Readability walks a copy of the page in a DOM of its
// own, which has no named properties at all (see readabilityPass).

/** The document's own property, past any element of the page named after it. */
export function documentProperty<T>(page: Document, name: "head" | "body" | "title"): T {
  for (let prototype = Object.getPrototypeOf(page); prototype !== null; prototype = Object.getPrototypeOf(prototype)) {
    const getter = Object.getOwnPropertyDescriptor(prototype, name)?.get;
    if (getter) return getter.call(page) as T;
  }
  throw new TypeError(`a document without ${name}`);
}

/** The page's elements that match, found by the document's own method. */
export function pageElements(page: Document, selectors: string): Element[] {
  return Array.from(Document.prototype.querySelectorAll.call(page, selectors));
}

let cleanForm: HTMLFormElement | null = null;

/**
 * Removes every `name` and `id` that would stand in for a property of a document or of a form,
 * before anything walks the page or serialises it (DOMPurify does the same to what it sanitises).
 * The names are looked up on a form of a document of our own, which no page element names.
 */
export function dropShadowingNames(page: Document): void {
  cleanForm ??= document.implementation.createHTMLDocument("").createElement("form");
  const form = cleanForm;
  const clean = form.ownerDocument;
  for (const element of pageElements(page, "[name], [id]")) {
    for (const attribute of ["name", "id"]) {
      const value = Element.prototype.getAttribute.call(element, attribute);
      if (value !== null && (value in clean || value in form)) Element.prototype.removeAttribute.call(element, attribute);
    }
  }
}

/**
 * Removes the page's scripts and stylesheets, which Readability removes before it reads anything,
 * so that they are neither serialised nor parsed again: on many pages they are most of the bytes.
 * Structured data (a script of the type "application/ld+json") stays: Readability reads its
 * metadata first.
 */
export function dropScriptsAndStyles(page: Document): void {
  for (const element of pageElements(page, "script, style")) {
    if (element.localName === "script" && Element.prototype.getAttribute.call(element, "type") === "application/ld+json")
      continue;
    Element.prototype.remove.call(element);
  }
}
