// A stored reader copy on screen. The stored markup is sanitised again every time it is shown (it
// comes from the database, which anything may have written), then every image is asked of the
// media queue: an image shows only once the host answered its media-scheme address, and one the
// host cannot serve is left out of the shown copy (the stored copy stays as it is). The area is
// empty until every image has settled, so the text does not jump as pictures arrive.
//
// The sanitised tree itself is what the area shows: its nodes are moved in from DOMPurify's inert
// document rather than serialised and parsed a third time. They are moved in after the view's
// commit, once the view has scrolled back to its top, so that the scroll reset lays out only what
// the view showed before and never the new copy (the next frame lays that out once).

import { useEffect, useMemo, useRef, useState } from "react";
import type { MouseEvent } from "react";
import { useRequestMedia } from "../media/mediaContext";
import type { RequestMedia } from "../media/mediaContext";
import { SOURCE_ATTRIBUTE, sanitizeReaderTree } from "./readerPipeline";

export interface ReaderContentViewProps {
  readonly html: string;
  readonly base: string;
  readonly onOpenLink: (url: string) => void;
}

interface Resolved {
  readonly prepared: HTMLElement;
  readonly tree: HTMLElement;
}

function removeFromCopy(image: Element): void {
  const figure = image.closest("figure");
  if (figure && figure.children.length === 1) figure.remove();
  else image.remove();
}

/**
 * A copy of the prepared tree with every image's media address in place, or without the images
 * that have none. The prepared tree itself stays as it is. The copy stays in the inert document
 * until it is shown, so no address is asked for before its answer is in place.
 */
export async function resolveCopyImages(prepared: HTMLElement, requestMedia: RequestMedia): Promise<HTMLElement> {
  const tree = prepared.cloneNode(true) as HTMLElement;
  const images = Array.from(tree.querySelectorAll(`img[${SOURCE_ATTRIBUTE}]`));
  await Promise.all(
    images.map(async (image) => {
      const answer = await requestMedia(image.getAttribute(SOURCE_ATTRIBUTE) ?? "", { priority: "content" });
      if (answer === "") {
        removeFromCopy(image);
        return;
      }
      image.setAttribute("src", answer);
      image.removeAttribute(SOURCE_ATTRIBUTE);
      image.removeAttribute("srcset");
    }),
  );
  return tree;
}

const hasImages = (prepared: HTMLElement) => prepared.querySelector(`img[${SOURCE_ATTRIBUTE}]`) !== null;

export function ReaderContentView({ html, base, onOpenLink }: ReaderContentViewProps) {
  const prepared = useMemo(() => sanitizeReaderTree(html, base, { sourceFallback: true }), [html, base]);
  const withImages = useMemo(() => hasImages(prepared), [prepared]);
  const [resolved, setResolved] = useState<Resolved | null>(null);
  const area = useRef<HTMLDivElement | null>(null);
  // The tree whose nodes the area holds now; a second run of the effect for it moves nothing.
  const shownTree = useRef<HTMLElement | null>(null);
  const requestMedia = useRequestMedia();

  useEffect(() => {
    if (!withImages) return;
    let current = true;
    void resolveCopyImages(prepared, requestMedia).then((tree) => {
      if (current) setResolved({ prepared, tree });
    });
    return () => {
      current = false;
    };
  }, [prepared, withImages, requestMedia]);

  const tree = !withImages ? prepared : resolved?.prepared === prepared ? resolved.tree : null;

  useEffect(() => {
    const element = area.current;
    if (!element || shownTree.current === tree) return;
    shownTree.current = tree;
    if (!tree) {
      element.replaceChildren();
      return;
    }
    // Gathered in a fragment of the tree's own document first: one move into the page, however
    // many nodes the copy has at its top.
    const fragment = tree.ownerDocument.createDocumentFragment();
    while (tree.firstChild) fragment.append(tree.firstChild);
    element.replaceChildren(fragment);
  }, [tree]);

  const openLink = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!target || !event.currentTarget.contains(target)) return;
    event.preventDefault();
    onOpenLink(target.getAttribute("href") ?? "");
  };

  return <div ref={area} className="reader-extracted-content" aria-busy={tree === null} onClick={openLink} />;
}
