// Commands sent to the host as bodies of the page scheme, and large answers read from it: the
// page's bridge posts its large messages this way, and the backup worker, which has no script
// message handler, sends every one of its commands this way, so that a whole library's text is
// parsed and written where it does not hold the page. The host answers a posted message with the
// bridge's reply text: "1" and the answer's JSON, "0" and the error text, or "2", the one-time
// address of the page scheme under which a large answer's JSON waits as bytes in parts, a space
// and how many parts there are.

/** The text of a failure as the page's callers show it. */
export function rejectionText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * The UTF-8 text of RESPONSE's body, decoded part by part as it arrives. WebKit's own text() of a
 * body of some hundred megabytes gathers the whole body first and decodes it after: for a
 * library's answer of 150 MB that took 3.5 to 4.5 s in a worker, against 1.4 s read this way.
 * The decoder drops a leading byte-order mark and replaces faulty bytes, as text() does.
 */
export async function bodyText(response: Response): Promise<string> {
  return (await bodyTextAndBytes(response, new TextDecoder())).text;
}

/** The text of RESPONSE's body decoded by DECODER part by part, and how many bytes it had. */
async function bodyTextAndBytes(response: Response, decoder: TextDecoder): Promise<{ text: string; bytes: number }> {
  if (response.body === null) return { text: "", bytes: 0 };
  const reader = response.body.getReader();
  const parts: string[] = [];
  let bytes = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    bytes += value.length;
    parts.push(decoder.decode(value, { stream: true }));
  }
  parts.push(decoder.decode());
  return { text: parts.join(""), bytes };
}

/**
 * The Content-Type of a handed-over answer the host sends deflated (zlib, RFC 1950) as it is read:
 * WebKit hands a scheme's body over in reads of a few KiB, each a turn of both processes, and an
 * eighth of the bytes arrives in an eighth of the turns.
 */
export const DEFLATED_ANSWER_TYPE = "application/x-kavri-deflated-json";
/** The query that asks for a handed-over answer deflated; without it the host sends it plain. */
export const DEFLATED_ANSWER_QUERY = "deflate";

/** The text of RESPONSE's body by DECODER, inflated part by part when the host sent it deflated, and how many bytes of text it had. */
function answerTextAndBytes(response: Response, decoder: TextDecoder): Promise<{ text: string; bytes: number }> {
  const type = response.headers.get("Content-Type") ?? "";
  if (!type.startsWith(DEFLATED_ANSWER_TYPE) || response.body === null) return bodyTextAndBytes(response, decoder);
  return bodyTextAndBytes(new Response(response.body.pipeThrough(new DecompressionStream("deflate"))), decoder);
}

/**
 * The header of each part of a handed-over answer: "INDEX COUNT BYTES", which part of how many it
 * is and how many bytes of the answer's text it carries (before deflating).
 */
export const ANSWER_PART_HEADER = "Kavri-Answer-Part";

/** The most parts a handed-over answer comes in; a reply that tells more is not the host's. */
const MOST_ANSWER_PARTS = 64;

/**
 * Bytes of a message posted in one request at most; a longer one goes in parts of this size. A
 * request's body crosses the page's main thread whole on its way to the host: one of 130 MB held
 * it for up to 230 ms, parts of 8 MiB for 25 ms at most.
 */
export const MESSAGE_PART_BYTES = 8 * 1024 * 1024;

/** The reply text to BODY posted to ADDRESS; a status but 200 fails with why, as FAILURE words it. */
async function posted(
  address: string,
  body: string | Uint8Array<ArrayBuffer>,
  failure: (why: string) => string,
): Promise<string> {
  let response: Response;
  try {
    response = await fetch(address, {
      method: "POST",
      body,
      cache: "no-store",
      headers: { "Content-Type": "text/plain;charset=UTF-8" },
    });
  } catch (error) {
    throw failure(rejectionText(error));
  }
  if (response.status !== 200) {
    const why = await response.text().catch(() => "");
    throw failure(why === "" ? `status ${response.status}` : `status ${response.status}: ${why}`);
  }
  try {
    return await response.text();
  } catch (error) {
    throw failure(rejectionText(error));
  }
}

/** How a message of COMMAND that cannot be posted fails, with why. */
function sendFailure(command: string): (why: string) => string {
  return (why) => `command ${command} cannot be sent to the host: ${why}`;
}

/**
 * The host's reply text to MESSAGE (the command's JSON, as text or as its UTF-8 bytes), posted to
 * ADDRESS; bytes past MESSAGE_PART_BYTES go in parts (postedPieces).
 */
export async function postedReply(address: string, command: string, message: string | Uint8Array<ArrayBuffer>): Promise<string> {
  if (typeof message === "string") return posted(address, message, sendFailure(command));
  return postedPieces(address, command, cutInParts(message));
}

function* cutInParts(message: Uint8Array<ArrayBuffer>): Generator<Uint8Array<ArrayBuffer>> {
  for (let at = 0; at < message.length; at += MESSAGE_PART_BYTES) yield message.subarray(at, at + MESSAGE_PART_BYTES);
}

/**
 * The host's reply text to the message whose UTF-8 bytes PIECES gives in order, each but the last
 * MESSAGE_PART_BYTES long, posted to ADDRESS: no piece or a single one as it is; else the first to
 * ADDRESS "-part", which answers the message's token, the others but the last to ADDRESS "-part/"
 * and the token, and the last to ADDRESS "/" and the token, whose reply is the whole message's. A
 * piece is asked for only once the one before it is on its way.
 */
async function postedPieces(address: string, command: string, pieces: Iterator<Uint8Array<ArrayBuffer>>): Promise<string> {
  const failure = sendFailure(command);
  let piece = pieces.next();
  let next = pieces.next();
  if (piece.done === true) return posted(address, new Uint8Array(0), failure);
  if (next.done === true) return posted(address, piece.value, failure);
  const token = await posted(`${address}-part`, piece.value, failure);
  for (piece = next, next = pieces.next(); next.done !== true; piece = next, next = pieces.next()) {
    await posted(`${address}-part/${token}`, piece.value, failure);
  }
  return posted(`${address}/${token}`, piece.value, failure);
}

/**
 * The text of part INDEX of the COUNT parts of the handed-over answer at ADDRESS, asked for
 * deflated; fails unless it is that part and whole. The parts are cut where characters start, so
 * that each is whole text; a later one keeps a leading byte-order mark, which is a character of
 * the answer there.
 */
async function answerPart(address: string, index: number, count: number, signal: AbortSignal): Promise<string> {
  const which = `part ${index + 1} of ${count}`;
  const response = await fetch(`${address}/${index}?${DEFLATED_ANSWER_QUERY}`, { cache: "no-store", signal });
  if (!response.ok) throw `${which}: status ${response.status}`;
  const told = response.headers.get(ANSWER_PART_HEADER) ?? "";
  const [toldIndex, toldCount, toldBytes] = told.split(" ");
  if (toldIndex !== String(index) || toldCount !== String(count) || !/^\d+$/.test(toldBytes ?? "")) {
    throw `${which} came as "${told}"`;
  }
  const { text, bytes } = await answerTextAndBytes(response, new TextDecoder("utf-8", { ignoreBOM: index > 0 }));
  if (bytes !== Number(toldBytes)) throw `${which} has ${bytes} of its ${toldBytes} bytes`;
  return text;
}

/**
 * The JSON text of a handed-over answer in COUNT parts, read once each from ADDRESS "/" and the
 * part's index, side by side: WebKit carries a read of each part in one turn of the host. A part
 * that fails stops the others.
 */
export async function handedOverAnswer(command: string, address: string, count: number): Promise<string> {
  const failure = (why: string) => `the host's answer to command ${command} cannot be read: ${why}`;
  const stop = new AbortController();
  try {
    const parts = Array.from({ length: count }, (_, index) => answerPart(address, index, count, stop.signal));
    return (await Promise.all(parts)).join("");
  } catch (error) {
    stop.abort();
    throw failure(rejectionText(error));
  }
}

/** The address and count of parts of a handed-over answer a "2" reply tells; nothing when it is not that. */
function handedOverPlace(rest: string): { address: string; count: number } | null {
  const match = /^(\S+) ([1-9]\d*)$/.exec(rest);
  if (match === null || Number(match[2]) > MOST_ANSWER_PARTS) return null;
  return { address: match[1]!, count: Number(match[2]) };
}

/** The answer of a reply text: the error text thrown, a handed-over answer read and parsed. */
export async function answerOfReply(command: string, reply: unknown): Promise<unknown> {
  const mark = typeof reply === "string" ? reply.charAt(0) : "";
  if (typeof reply !== "string" || !["0", "1", "2"].includes(mark)) {
    throw `the host gave command ${command} a reply the page cannot read`;
  }
  const rest = reply.slice(1);
  if (mark === "0") throw rest;
  if (mark === "1") return JSON.parse(rest);
  const place = handedOverPlace(rest);
  if (place === null) throw `the host gave command ${command} a reply the page cannot read`;
  return JSON.parse(await handedOverAnswer(command, place.address, place.count));
}

/** UTF-16 units of a text encoded at a time while a message is made. */
const ENCODED_UNITS = 1 << 20;

/**
 * The UTF-8 bytes of the message that sends COMMAND with ARGS and the text of PARTS as "content",
 * the JSON text of the whole command, in pieces of PIECE_BYTES (the last one shorter), each made
 * as it is asked for: a backup's message of a hundred megabytes is never held whole beside the
 * text it is made of, which would double what the page's process holds while it is sent. No part
 * may end amid a surrogate pair.
 */
export function* messagePiecesWithText(
  command: string,
  args: Record<string, unknown>,
  parts: readonly string[],
  pieceBytes = MESSAGE_PART_BYTES,
  encodedUnits = ENCODED_UNITS,
): Generator<Uint8Array<ArrayBuffer>> {
  const bare = JSON.stringify({ cmd: command, args: { ...args, content: "" } });
  // The bare message ends with the empty text's closing quote and the two records' braces.
  const close = bare.length - 3;
  const encoder = new TextEncoder();
  // A piece's room grows as it fills, so a small message takes no more than its bytes.
  let piece = new Uint8Array(Math.min(pieceBytes, 1 << 16));
  let filled = 0;
  function* put(text: string): Generator<Uint8Array<ArrayBuffer>> {
    for (let start = 0; start < text.length;) {
      let end = Math.min(start + encodedUnits, text.length);
      // A pair of surrogates is one character, encoded together.
      const last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end += 1;
      const bytes = encoder.encode(text.slice(start, end));
      start = end;
      for (let at = 0; at < bytes.length;) {
        const taken = Math.min(bytes.length - at, pieceBytes - filled);
        if (filled + taken > piece.length) {
          const grown = new Uint8Array(Math.min(pieceBytes, Math.max(2 * piece.length, filled + taken)));
          grown.set(piece.subarray(0, filled));
          piece = grown;
        }
        piece.set(bytes.subarray(at, at + taken), filled);
        filled += taken;
        at += taken;
        if (filled === pieceBytes) {
          yield piece;
          piece = new Uint8Array(pieceBytes);
          filled = 0;
        }
      }
    }
  }
  yield* put(bare.slice(0, close));
  for (const part of parts) yield* put(JSON.stringify(part).slice(1, -1));
  yield* put(bare.slice(close));
  if (filled > 0) yield piece.slice(0, filled);
}

/** Sends COMMAND with ARGS and the text of PARTS as "content", posted as bytes to the page scheme's ADDRESS; answers its answer. */
export async function callByPageSchemeWithText(
  address: string,
  command: string,
  args: Record<string, unknown>,
  parts: readonly string[],
): Promise<unknown> {
  return answerOfReply(command, await postedPieces(address, command, messagePiecesWithText(command, args, parts)));
}

/**
 * Sends COMMAND with ARGS as a message posted to the page scheme's ADDRESS, as its UTF-8 bytes
 * (in parts when it is large); answers its answer.
 */
export async function callByPageScheme(address: string, command: string, args: Record<string, unknown>): Promise<unknown> {
  const message = new TextEncoder().encode(JSON.stringify({ cmd: command, args }));
  return answerOfReply(command, await postedReply(address, command, message));
}
