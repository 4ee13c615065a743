// The boot screen: the same markup is painted into the empty root before any component renders
// and rendered by the main component until the library has loaded, so the swap shows no seam.

import type { Locale } from "../library/records";

export interface BootTexts {
  readonly ariaLabel: string;
  readonly title: string;
  readonly detail: string;
}

// Chosen by the boot screen itself: the translation table is not loaded this early.
export function bootTexts(locale: Locale): BootTexts {
  return locale === "en"
    ? { ariaLabel: "Starting _kavri", title: "LOADING DATA", detail: "Preparing the interface and local database…" }
    : { ariaLabel: "Запуск _kavri", title: "ЗАГРУЗКА ДАННЫХ", detail: "Подготовка интерфейса и локальной базы…" };
}

/** Builds the static boot screen with DOM calls, so no text is ever parsed as markup. */
export function paintBootScreen(root: HTMLElement, locale: Locale): void {
  const texts = bootTexts(locale);
  const doc = root.ownerDocument;
  const element = <K extends keyof HTMLElementTagNameMap>(tag: K, className?: string, text?: string) => {
    const node = doc.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  };
  const main = element("main", "kavri-boot");
  main.setAttribute("aria-label", texts.ariaLabel);
  const section = element("section", "kavri-boot-window");
  const header = element("header");
  header.append(element("span", undefined, "Каври"), element("strong", undefined, "_kavri.exe"));
  const body = element("div", "kavri-boot-body");
  const column = element("div");
  const track = element("i");
  track.append(element("b"));
  column.append(element("strong", undefined, texts.title), element("small", undefined, texts.detail), track);
  body.append(element("div", "kavri-boot-logo", "RSS"), column);
  section.append(header, body);
  main.append(section);
  root.replaceChildren(main);
}
