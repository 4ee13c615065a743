// Commands sent to the host as bodies of the page scheme, and large answers read from it: the
// page's bridge posts its large messages this way, and the backup worker, which has no script
// message handler, sends every one of its commands this way, so that a whole library's text is
// parsed and written where it does not hold the page. The host answers a posted message with the
// bridge's reply text: "1" and the answer's JSON, "0" and the error text, or "2" and the one-time
// address of the page scheme where a large answer's JSON waits as bytes.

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
  if (response.body === null) return "";
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  const parts: string[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(decoder.decode(value, { stream: true }));
  }
  parts.push(decoder.decode());
  return parts.join("");
}

/**
 * The Content-Type of a handed-over answer the host sends deflated (zlib, RFC 1950) as it is read:
 * WebKit hands a scheme's body over in reads of 8 KiB, each a turn of both processes, and an
 * eighth of the bytes arrives in an eighth of the turns.
 */
export const DEFLATED_ANSWER_TYPE = "application/x-kavri-deflated-json";
/** The query that asks for a handed-over answer deflated; without it the host sends it plain. */
export const DEFLATED_ANSWER_QUERY = "deflate";

/** RESPONSE's body as its text: inflated part by part when the host sent it deflated. */
export async function answerText(response: Response): Promise<string> {
  const type = response.headers.get("Content-Type") ?? "";
  if (!type.startsWith(DEFLATED_ANSWER_TYPE) || response.body === null) return bodyText(response);
  return bodyText(new Response(response.body.pipeThrough(new DecompressionStream("deflate"))));
}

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

/**
 * The host's reply text to MESSAGE (the command's JSON, as text or as its UTF-8 bytes), posted to
 * ADDRESS. Bytes past MESSAGE_PART_BYTES go in parts: the first to ADDRESS "-part", which answers
 * the message's token, the others but the last to ADDRESS "-part/" and the token, and the last to
 * ADDRESS "/" and the token, whose reply is the whole message's.
 */
export async function postedReply(address: string, command: string, message: string | Uint8Array<ArrayBuffer>): Promise<string> {
  const failure = (why: string) => `command ${command} cannot be sent to the host: ${why}`;
  if (typeof message === "string" || message.length <= MESSAGE_PART_BYTES) return posted(address, message, failure);
  const token = await posted(`${address}-part`, message.subarray(0, MESSAGE_PART_BYTES), failure);
  let at = MESSAGE_PART_BYTES;
  for (; message.length - at > MESSAGE_PART_BYTES; at += MESSAGE_PART_BYTES) {
    await posted(`${address}-part/${token}`, message.subarray(at, at + MESSAGE_PART_BYTES), failure);
  }
  return posted(`${address}/${token}`, message.subarray(at), failure);
}

/** The JSON text of a handed-over answer, read once from its ADDRESS (asked for deflated). */
export async function handedOverAnswer(command: string, address: string): Promise<string> {
  const failure = (why: string) => `the host's answer to command ${command} cannot be read: ${why}`;
  let response: Response;
  try {
    response = await fetch(`${address}?${DEFLATED_ANSWER_QUERY}`, { cache: "no-store" });
  } catch (error) {
    throw failure(rejectionText(error));
  }
  if (!response.ok) throw failure(`status ${response.status}`);
  try {
    return await answerText(response);
  } catch (error) {
    throw failure(rejectionText(error));
  }
}

/** The answer of a reply text: the error text thrown, a handed-over answer read and parsed. */
export async function answerOfReply(command: string, reply: unknown): Promise<unknown> {
  const mark = typeof reply === "string" ? reply.charAt(0) : "";
  if (typeof reply !== "string" || !["0", "1", "2"].includes(mark)) {
    throw `the host gave command ${command} a reply the page cannot read`;
  }
  const rest = reply.slice(1);
  if (mark === "0") throw rest;
  return JSON.parse(mark === "2" ? await handedOverAnswer(command, rest) : rest);
}

/**
 * The UTF-8 bytes of the message of COMMAND with ARGS and, as its argument "content", the text
 * PARTS make together: the same bytes as the message's JSON text, made part by part, so that no
 * string of the whole message (twice the text's size, with its escapes) is ever made. No part may
 * end amid a surrogate pair.
 */
export function messageBytesWithText(
  command: string,
  args: Record<string, unknown>,
  parts: readonly string[],
): Uint8Array<ArrayBuffer> {
  const bare = JSON.stringify({ cmd: command, args: { ...args, content: "" } });
  // The bare message ends with the empty text's closing quote and the two records' braces.
  const close = bare.length - 3;
  const encoder = new TextEncoder();
  const pieces = [encoder.encode(bare.slice(0, close))];
  for (const part of parts) pieces.push(encoder.encode(JSON.stringify(part).slice(1, -1)));
  pieces.push(encoder.encode(bare.slice(close)));
  const bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

/** Sends COMMAND with ARGS and the text of PARTS as "content", posted as bytes to the page scheme's ADDRESS; answers its answer. */
export async function callByPageSchemeWithText(
  address: string,
  command: string,
  args: Record<string, unknown>,
  parts: readonly string[],
): Promise<unknown> {
  return answerOfReply(command, await postedReply(address, command, messageBytesWithText(command, args, parts)));
}

/**
 * Sends COMMAND with ARGS as a message posted to the page scheme's ADDRESS, as its UTF-8 bytes
 * (in parts when it is large); answers its answer.
 */
export async function callByPageScheme(address: string, command: string, args: Record<string, unknown>): Promise<unknown> {
  const message = new TextEncoder().encode(JSON.stringify({ cmd: command, args }));
  return answerOfReply(command, await postedReply(address, command, message));
}
