// The three image components over the media queue: a remote image with a fallback, an article's
// picture that asks only when it comes near the visible list, and the square mark of a source.

import { useEffect, useRef, useState } from "react";
import type { CSSProperties, ReactNode } from "react";
import { feedIcon } from "../library/feedAppearance";
import { useRequestMedia } from "./mediaContext";
import type { MediaPriority } from "./mediaQueue";

export interface MediaImageProps {
  readonly source: string;
  readonly alt: string;
  readonly fallback?: ReactNode;
  readonly onError?: () => void;
  readonly priority?: MediaPriority;
  readonly className?: string;
}

export function MediaImage({ source, alt, fallback = null, onError, priority = "background", className }: MediaImageProps) {
  const [held, setHeld] = useState<{ source: string; answer: string }>({ source: "", answer: "" });
  const requestMedia = useRequestMedia();
  useEffect(() => {
    let current = true;
    void requestMedia(source, { priority }).then((answer) => {
      if (current) setHeld({ source, answer });
    });
    return () => {
      current = false;
    };
  }, [source, priority, requestMedia]);
  if (held.source !== source || held.answer === "") return <>{fallback}</>;
  return <img className={className} src={held.answer} alt={alt} loading="lazy" decoding="async" onError={onError} />;
}

export interface ArticleArtworkProps {
  readonly src: string;
  readonly alt: string;
  readonly variant: "thumbnail" | "hero";
}

export function ArticleArtwork({ src, alt, variant }: ArticleArtworkProps) {
  const frame = useRef<HTMLSpanElement | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [near, setNear] = useState(variant === "hero");

  useEffect(() => {
    if (variant === "hero" || near || src === "") return;
    const element = frame.current;
    if (!element) return;
    if (typeof IntersectionObserver === "undefined") {
      queueMicrotask(() => setNear(true));
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          setNear(true);
          observer.disconnect();
        }
      },
      { root: element.closest(".article-list"), rootMargin: "240px 0px" },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [variant, near, src]);

  if (src.trim() === "" || failed === src) return null;
  return (
    <span className={`article-artwork article-artwork-${variant}`} ref={frame}>
      {near ? <MediaImage source={src} alt={alt} priority="visible" onError={() => setFailed(src)} /> : null}
    </span>
  );
}

export interface SourceGlyphProps {
  readonly icon: string;
  readonly color: string;
  readonly faviconUrl?: string;
  readonly className?: string;
  readonly refreshing?: boolean;
}

export function SourceGlyph({ icon, color, faviconUrl = "", className, refreshing = false }: SourceGlyphProps) {
  const [failed, setFailed] = useState<string | null>(null);
  const glyph = feedIcon(icon).glyph;
  let content: ReactNode = glyph;
  if (refreshing) content = "↻";
  else if (faviconUrl !== "" && failed !== faviconUrl) {
    content = <MediaImage source={faviconUrl} alt="" fallback={glyph} onError={() => setFailed(faviconUrl)} />;
  }
  return (
    <span
      className={`source-glyph${className ? ` ${className}` : ""}`}
      style={{ "--glyph-color": color } as CSSProperties}
      aria-hidden="true"
    >
      {content}
    </span>
  );
}
