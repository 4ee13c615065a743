// What the article browser reports about addresses: the page's own address as it moves, and the
// links it does not follow itself, which open inside (the same site), outside (a search) or after
// the external-link question.

import type { ArticleExternalUrl } from "../host/hostClient";

export interface ExternalLinkOffer {
  readonly url: string;
  readonly host: string;
}

export const LINK_BLOCKED = "Ссылка заблокирована: адрес не прошёл проверку безопасности.";
export const SEARCH_FAILED = "Не удалось открыть поиск в браузере.";
export const LINK_OPENED = "Ссылка открыта во внешнем браузере.";
export const LINK_OPEN_FAILED = "Не удалось открыть ссылку во внешнем браузере.";

/** The page's reported address when it is an http or https one, in its normal form; null otherwise. */
export function reportedPageAddress(payload: unknown): string | null {
  if (typeof payload !== "string") return null;
  let parsed: URL;
  try {
    parsed = new URL(payload);
  } catch {
    return null;
  }
  return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed.href : null;
}

export interface ExternalLinkSteps {
  readonly validate: (url: string) => Promise<string>;
  readonly openUrl: (url: string) => Promise<void>;
  /** Shows the notice of this text (translated by the caller). */
  readonly notify: (text: string) => void;
  readonly openInside: (url: string) => void;
  readonly offer: (offer: ExternalLinkOffer) => void;
  /** The window went away meanwhile: late answers are dropped. */
  readonly gone: () => boolean;
}

export async function followExternalAddress(target: ArticleExternalUrl, steps: ExternalLinkSteps): Promise<void> {
  if (!target || typeof target.url !== "string") return;
  if (target.kind === "link" && target.sameSite === true) {
    steps.openInside(target.url);
    return;
  }
  let checked: string;
  try {
    checked = await steps.validate(target.url);
  } catch (error) {
    if (steps.gone()) return;
    console.error("Ссылка встроенной страницы не прошла проверку", error);
    steps.notify(LINK_BLOCKED);
    return;
  }
  if (steps.gone()) return;
  if (target.kind === "search") {
    await steps.openUrl(checked).catch(() => {
      if (!steps.gone()) steps.notify(SEARCH_FAILED);
    });
    return;
  }
  steps.offer({ url: checked, host: new URL(checked).hostname });
}
