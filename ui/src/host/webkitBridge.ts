// The page's end of the WebKitGTK wire. Commands go to the host as JSON text and come back as one
// reply text: "1" and the answer's JSON, "0" and the error text, or, for a large answer, "2" and
// the one-time address of the page scheme where the answer's JSON waits as bytes. A small message
// goes to the host's "kavri" script message handler; a large one is posted as the body of a
// request of the page scheme, whose response body is the same reply text. Either way no string
// that large is made in the host's own script engine, where one once ended the program.
// Host events arrive as calls of window.__kavriEvent(name, payloadJson).
import type { Unlisten } from "./api";
import { answerOfReply, postedReply, rejectionText } from "./pageSchemeCall";

interface KavriMessageHandler {
  postMessage(message: string): Promise<unknown>;
}

type EventHandler = (payload: unknown) => void;

declare global {
  interface Window {
    webkit?: { messageHandlers?: { kavri?: KavriMessageHandler } };
    __kavriEvent?: (name: string, payload: string) => void;
  }
}

function messageHandler(): KavriMessageHandler | undefined {
  return typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.kavri;
}

export function hasWebkitBridge(): boolean {
  return messageHandler() !== undefined;
}

// From this length on, a message is posted by the page scheme. The host's script engine would hold
// a message string as these same UTF-16 code units, so this bounds what is made there at 1 M
// units; the library's save and change sets over stored reader copies go far past it.
const LARGE_MESSAGE_UNITS = 1024 * 1024;

// The origin of the page scheme. A page from the development server posts there too: the host
// lets that one other origin read the replies, and the request stays simple (a text body), so it
// is sent without a preflight.
const PAGE_ORIGIN = "kavri://app";

/** Where the page, and the backup worker it starts, post messages to the host. */
export function messageAddress(): string {
  const here = window.location;
  return (here.protocol === "kavri:" ? here.origin : PAGE_ORIGIN) + "/.kavri-message";
}

export async function invokeRaw(
  command: string,
  args?: Record<string, unknown> | ArrayBuffer | ArrayBufferView,
): Promise<unknown> {
  const handler = messageHandler();
  if (!handler) throw "the host bridge is not available";
  const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
  const message = JSON.stringify(bytes ? { cmd: command, bytes: true } : { cmd: command, args: args ?? {} });
  let reply: unknown;
  try {
    reply =
      message.length >= LARGE_MESSAGE_UNITS
        ? await postedReply(messageAddress(), command, message)
        : await handler.postMessage(message);
  } catch (error) {
    throw rejectionText(error);
  }
  return answerOfReply(command, reply);
}

const listeners = new Map<string, Set<EventHandler>>();

function deliver(name: string, payload: string): void {
  const handlers = listeners.get(name);
  if (!handlers || handlers.size === 0) return;
  let value: unknown;
  try {
    value = JSON.parse(payload);
  } catch {
    console.error(`host event ${name} carried a payload that is not JSON`);
    return;
  }
  // A copy, so that a handler that unlistens does not skip the next one; one handler's failure
  // does not keep the event from the others.
  for (const handler of [...handlers]) {
    try {
      handler(value);
    } catch (error) {
      console.error(error);
    }
  }
}

if (typeof window !== "undefined") window.__kavriEvent = deliver;

export function listenRaw(event: string, handler: EventHandler): Unlisten {
  let handlers = listeners.get(event);
  if (!handlers) {
    handlers = new Set();
    listeners.set(event, handlers);
  }
  // Each subscription is its own, even for the same function.
  const own: EventHandler = (payload) => handler(payload);
  handlers.add(own);
  return () => {
    handlers.delete(own);
  };
}
