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

/** The host's reply text to MESSAGE (the command's JSON), posted to ADDRESS. */
export async function postedReply(address: string, command: string, message: string): Promise<string> {
  const failure = (why: string) => `command ${command} cannot be sent to the host: ${why}`;
  let response: Response;
  try {
    response = await fetch(address, {
      method: "POST",
      body: message,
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

/** The JSON text of a handed-over answer, read once from its ADDRESS. */
export async function handedOverAnswer(command: string, address: string): Promise<string> {
  const failure = (why: string) => `the host's answer to command ${command} cannot be read: ${why}`;
  let response: Response;
  try {
    response = await fetch(address, { cache: "no-store" });
  } catch (error) {
    throw failure(rejectionText(error));
  }
  if (!response.ok) throw failure(`status ${response.status}`);
  try {
    return await response.text();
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

/** Sends COMMAND with ARGS as a message posted to the page scheme's ADDRESS; answers its answer. */
export async function callByPageScheme(address: string, command: string, args: Record<string, unknown>): Promise<unknown> {
  return answerOfReply(command, await postedReply(address, command, JSON.stringify({ cmd: command, args })));
}
