// The images of a reader copy: the real address of a lazy image, the trackers and placeholders
// that go, and the page's hero image for a copy that has none of its own.

import { pageElements } from "./hostilePage";

const LAZY_ADDRESS_ATTRIBUTES = [
  "data-src",
  "data-original",
  "data-lazy-src",
  "data-url",
  "data-image",
  "data-flickity-lazyload",
];
const LAZY_CANDIDATE_ATTRIBUTES = ["data-srcset", "data-lazy-srcset", "data-flickity-lazyload-srcset"];
const HERO_META_SELECTORS = [
  'meta[property="og:image:secure_url"]',
  'meta[property="og:image"]',
  'meta[name="twitter:image"]',
  'meta[name="twitter:image:src"]',
];
const REFUSED_ADDRESS = /^(?:data|blob|javascript):/i;
const TRACKING_IMAGE = /(?:pixel|beacon|counter|analytics|tracking|track\.gif|spacer\.gif|transparent\.gif)(?:[/?_.-]|$)/i;

/** The absolute http or https address `value` denotes against `base`, or empty. */
export function resolveWebUrl(value: string | null | undefined, base: string): string {
  const trimmed = (value ?? "").trim();
  if (trimmed === "" || REFUSED_ADDRESS.test(trimmed)) return "";
  let parsed: URL;
  try {
    parsed = new URL(trimmed, base || undefined);
  } catch {
    return "";
  }
  return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed.href : "";
}

/** A leading decimal number, 0 when there is none. */
function leadingNumber(value: string | null | undefined): number {
  const number = Number.parseFloat(value ?? "");
  return Number.isFinite(number) ? number : 0;
}

const tiny = (value: number) => value > 0 && value <= 2;

export function isTrackingImage(url: string, width?: string | null, height?: string | null): boolean {
  if (TRACKING_IMAGE.test(url)) return true;
  return tiny(leadingNumber(width)) && tiny(leadingNumber(height));
}

/** The best entry of a `srcset` list: widths count as they are, densities a thousand times. */
export function bestCandidate(list: string | null | undefined): string {
  let best = "";
  let bestScore = Number.NEGATIVE_INFINITY;
  for (const entry of (list ?? "").split(",")) {
    const pieces = entry.trim().split(/\s+/);
    const address = pieces[0] ?? "";
    if (address === "") continue;
    const descriptor = pieces[1] ?? "";
    let score = 1;
    if (descriptor.endsWith("w") || descriptor.endsWith("x")) {
      const number = Number.parseFloat(descriptor.slice(0, -1));
      if (Number.isFinite(number)) score = descriptor.endsWith("x") ? number * 1000 : number;
    }
    if (score > bestScore) {
      best = address;
      bestScore = score;
    }
  }
  return best;
}

function lazyImageAddress(image: Element): string {
  for (const name of LAZY_ADDRESS_ATTRIBUTES) {
    const value = image.getAttribute(name)?.trim() ?? "";
    if (value !== "") return value;
  }
  for (const name of LAZY_CANDIDATE_ATTRIBUTES) {
    const value = bestCandidate(image.getAttribute(name));
    if (value !== "") return value;
  }
  return bestCandidate(image.getAttribute("srcset")) || (image.getAttribute("src")?.trim() ?? "");
}

/** Gives every image of a parsed page its real address, and removes those that have none or track. */
export function fixLazyImages(document: Document, base: string): void {
  for (const image of pageElements(document, "img")) {
    const address = resolveWebUrl(lazyImageAddress(image), base);
    if (address === "" || isTrackingImage(address, image.getAttribute("width"), image.getAttribute("height"))) {
      image.remove();
      continue;
    }
    image.setAttribute("src", address);
    for (const name of ["srcset", "sizes", ...LAZY_ADDRESS_ATTRIBUTES, ...LAZY_CANDIDATE_ATTRIBUTES]) image.removeAttribute(name);
  }
}

export function metaHeroImage(document: Document, base: string): string {
  // One walk over a page of megabytes, not one for each of the four tags.
  const candidates = pageElements(document, HERO_META_SELECTORS.join(", "));
  for (const selector of HERO_META_SELECTORS) {
    const address = resolveWebUrl(candidates.find((meta) => meta.matches(selector))?.getAttribute("content"), base);
    if (address !== "" && !isTrackingImage(address)) return address;
  }
  return "";
}

/** A `main` element of an inert document holding the markup. */
function inertMain(html: string): HTMLElement {
  const main = document.implementation.createHTMLDocument("").createElement("main");
  main.innerHTML = html;
  return main;
}

export function insertHeroImage(html: string, heroUrl: string, title: string): string {
  if (heroUrl === "") return html;
  const main = inertMain(html);
  if (main.querySelector("img")) return html;
  const owner = main.ownerDocument;
  const figure = owner.createElement("figure");
  const image = owner.createElement("img");
  image.setAttribute("src", heroUrl);
  image.setAttribute("alt", title);
  figure.append(image);
  main.insertBefore(figure, main.firstChild);
  return main.innerHTML;
}

/** Removes an image, or its figure when the image is all the figure holds. */
export function removeImage(image: Element): void {
  const figure = image.closest("figure");
  if (figure && figure.children.length === 1) figure.remove();
  else image.remove();
}
