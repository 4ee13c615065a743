// For tests: the named properties of a browser's documents and forms, which jsdom leaves out. In a
// browser `<img name=head>` is what `document.head` answers and a form's `<input name=parentNode>`
// is what the form's `parentNode` answers, in place of the real property. Installed, every document
// that DOMParser makes gets them as own getters; a getter read more often than any finite walk of
// a test page needs throws, so that a walk those names send round in a loop fails instead of
// holding the test for ever, as it would hold the page.

const LOOP_READS = 100_000;
const LISTED = "button, fieldset, input, object, output, select, textarea, img";
const DOCUMENT_NAMED = "embed[name], form[name], iframe[name], img[name], object[name], object[id], img[id][name]";

/**
 * Makes `element` answer for `target[name]` while it is still in `target`'s tree under that name,
 * as a browser's named properties follow the tree; once it is gone the real property answers.
 */
function standIn(target: Document | Element, name: string, element: Element): void {
  if (name === "" || Object.prototype.hasOwnProperty.call(target, name)) return;
  const named = () =>
    Node.prototype.contains.call(target, element) && (element.getAttribute("name") === name || element.id === name);
  let reads = 0;
  Object.defineProperty(target, name, {
    configurable: true,
    get() {
      if (!named()) return Reflect.get(Object.getPrototypeOf(target) as object, name, target);
      reads += 1;
      if (reads > LOOP_READS) throw new Error(`"${name}" read in a loop`);
      return element;
    },
  });
}

function addNamedProperties(page: Document): void {
  const all = (root: ParentNode, selectors: string) => Array.from(Document.prototype.querySelectorAll.call(root, selectors));
  for (const element of all(page, DOCUMENT_NAMED)) {
    standIn(page, element.getAttribute("name") ?? "", element);
    if (element.localName === "object" || element.localName === "img") standIn(page, element.id, element);
  }
  for (const form of all(page, "form")) {
    for (const control of Array.from(Element.prototype.querySelectorAll.call(form, LISTED))) {
      standIn(form, control.getAttribute("name") ?? "", control);
      standIn(form, control.id, control);
    }
  }
}

/** Gives DOMParser's documents a browser's named properties until the returned function is called. */
export function installNamedProperties(): () => void {
  const original = DOMParser.prototype.parseFromString;
  DOMParser.prototype.parseFromString = function (this: DOMParser, markup: string, type: DOMParserSupportedType) {
    const page = original.call(this, markup, type);
    addNamedProperties(page);
    return page;
  };
  return () => {
    DOMParser.prototype.parseFromString = original;
  };
}
