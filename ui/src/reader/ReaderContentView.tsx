// A stored reader copy on screen. The stored markup is sanitised again every time it is shown (it
// comes from the database, which anything may have written), then every image is asked of the
// media queue: an image shows only once the host answered its media-scheme address, and one the
// host cannot serve is left out of the shown copy (the stored copy stays as it is). The area is
// empty until every image has settled, so the text does not jump as pictures arrive.

import { useEffect, useMemo, useState } from "react";
import type { MouseEvent } from "react";
import { requestMedia } from "../media/mediaQueue";
import { SOURCE_ATTRIBUTE, sanitizeReaderHtml } from "./readerPipeline";

export interface ReaderContentViewProps {
  readonly html: string;
  readonly base: string;
  readonly onOpenLink: (url: string) => void;
}

interface Shown {
  readonly prepared: string;
  readonly html: string;
}

function removeFromCopy(image: Element): void {
  const figure = image.closest("figure");
  if (figure && figure.children.length === 1) figure.remove();
  else image.remove();
}

/** The copy with every image's media address in place, or without the images that have none. */
export async function resolveCopyImages(prepared: string): Promise<string> {
  const main = document.implementation.createHTMLDocument("").createElement("main");
  main.innerHTML = prepared;
  const images = Array.from(main.querySelectorAll(`img[${SOURCE_ATTRIBUTE}]`));
  if (images.length === 0) return prepared;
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
  return main.innerHTML;
}

const hasImages = (prepared: string) => prepared.includes(`${SOURCE_ATTRIBUTE}=`);

export function ReaderContentView({ html, base, onOpenLink }: ReaderContentViewProps) {
  const prepared = useMemo(() => sanitizeReaderHtml(html, base, { sourceFallback: true }), [html, base]);
  const [shown, setShown] = useState<Shown | null>(null);

  useEffect(() => {
    if (!hasImages(prepared)) return;
    let current = true;
    void resolveCopyImages(prepared).then((resolved) => {
      if (current) setShown({ prepared, html: resolved });
    });
    return () => {
      current = false;
    };
  }, [prepared]);

  const markup = !hasImages(prepared) ? prepared : shown?.prepared === prepared ? shown.html : "";

  const openLink = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!target || !event.currentTarget.contains(target)) return;
    event.preventDefault();
    onOpenLink(target.getAttribute("href") ?? "");
  };

  return (
    <div
      className="reader-extracted-content"
      aria-busy={markup === "" && prepared !== ""}
      onClick={openLink}
      dangerouslySetInnerHTML={{ __html: markup }}
    />
  );
}
