// The page's end of the WebKitGTK wire. Commands go to the host as JSON text and come back as one
// reply text: "1" and the answer's JSON, "0" and the error text, or, for a large answer, "2" and
// the one-time address of the page scheme where the answer's JSON waits as bytes. A small message
// goes to the host's "kavri" script message handler; a large one is posted as the body of a
// request of the page scheme, whose response body is the same reply text. Either way no string
// that large is made in the host's own script engine, where one once ended the program.
// Host events arrive as calls of window.__kavriEvent(name, payloadJson), handed to HostEvents.
import type { Unlisten } from "./api";
import { answerOfReply, postedReply, rejectionText } from "./pageSchemeCall";
import { Emitter } from "../library/emitter";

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

/**
 * Replies to messages sent ahead of the page's services, by the message's text: the page's entry
 * makes one as its first step and hands it to the shell, whose first invokeRaw of the very same
 * message takes the reply instead of sending the message again.
 */
export class RepliesAhead {
  private readonly replies = new Map<string, Promise<unknown>>();

  /**
   * Sends COMMAND with ARGS at once, ahead of the service that will ask for it. Nothing is sent
   * outside the shell, nor a message large enough to go by the page scheme.
   */
  ask(command: string, args?: Record<string, unknown>): void {
    const handler = messageHandler();
    const message = JSON.stringify({ cmd: command, args: args ?? {} });
    if (!handler || message.length >= LARGE_MESSAGE_UNITS || this.replies.has(message)) return;
    let reply: Promise<unknown>;
    try {
      reply = handler.postMessage(message);
    } catch (error) {
      reply = Promise.reject(error);
    }
    // A failure waits for the call that takes it.
    reply.catch(() => undefined);
    this.replies.set(message, reply);
  }

  /** The reply to MESSAGE sent ahead, once: a later call of the same message is sent anew. */
  take(message: string): Promise<unknown> | undefined {
    const reply = this.replies.get(message);
    this.replies.delete(message);
    return reply;
  }
}

export async function invokeRaw(
  command: string,
  args?: Record<string, unknown> | ArrayBuffer | ArrayBufferView,
  ahead?: RepliesAhead,
): Promise<unknown> {
  const handler = messageHandler();
  if (!handler) throw "the host bridge is not available";
  const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
  const message = JSON.stringify(bytes ? { cmd: command, bytes: true } : { cmd: command, args: args ?? {} });
  const replied = ahead?.take(message);
  let reply: unknown;
  try {
    reply = replied
      ? await replied
      : message.length >= LARGE_MESSAGE_UNITS
        ? await postedReply(messageAddress(), command, message)
        : await handler.postMessage(message);
  } catch (error) {
    throw rejectionText(error);
  }
  return answerOfReply(command, reply);
}

/**
 * The host's events by name and the page's listeners of each. The page has one, made with its
 * shell (./shellBridge.ts), whose `deliver` is the page's window.__kavriEvent.
 */
export class HostEvents {
  private readonly byName = new Map<string, Emitter<[unknown]>>();

  /** One event from the host: NAME and its payload as JSON text. */
  deliver = (name: string, payload: string): void => {
    const emitter = this.byName.get(name);
    if (!emitter?.listening) return;
    let value: unknown;
    try {
      value = JSON.parse(payload);
    } catch {
      console.error(`host event ${name} carried a payload that is not JSON`);
      return;
    }
    emitter.emit(value);
  };

  listen(event: string, handler: EventHandler): Unlisten {
    let emitter = this.byName.get(event);
    if (!emitter) {
      emitter = new Emitter();
      this.byName.set(event, emitter);
    }
    // Each subscription is its own, even for the same function; one handler's failure does not
    // keep the event from the others.
    return emitter.on((payload) => {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    });
  }
}
