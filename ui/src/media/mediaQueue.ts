// One queue for every remote image of the page: at most `limit` host requests at once, the most
// urgent first, and one request per address while it waits or runs. Own code rather than a
// library: the merging of equal addresses with priority promotion is the point of it.

export type MediaPriority = "visible" | "content" | "background";

export const PRIORITY_LEVELS: Readonly<Record<MediaPriority, number>> = { visible: 2, content: 1, background: 0 };

export type MediaResolver = (url: string) => Promise<string>;
export type MediaRequest = (url: string, priority?: MediaPriority) => Promise<string>;

interface Entry {
  readonly url: string;
  level: number;
  started: boolean;
  readonly promise: Promise<string>;
  readonly resolve: (answer: string) => void;
}

export function createMediaQueue(resolver: MediaResolver, limit: number): MediaRequest {
  const concurrency = Math.max(1, Math.floor(limit));
  const entries = new Map<string, Entry>();
  const waiting: Entry[] = [];
  let running = 0;
  let pumpScheduled = false;

  const pump = () => {
    pumpScheduled = false;
    while (running < concurrency && waiting.length > 0) {
      let best = 0;
      for (let index = 1; index < waiting.length; index += 1) {
        if (waiting[index]!.level > waiting[best]!.level) best = index;
      }
      const [entry] = waiting.splice(best, 1);
      entry!.started = true;
      running += 1;
      start(entry!);
    }
  };

  const start = (entry: Entry) => {
    queueMicrotask(() => {
      let call: Promise<string>;
      try {
        call = Promise.resolve(resolver(entry.url));
      } catch {
        call = Promise.resolve("");
      }
      call
        .then(
          (answer) => (typeof answer === "string" ? answer : ""),
          () => "",
        )
        .then((answer) => {
          entry.resolve(answer);
          if (entries.get(entry.url) === entry) entries.delete(entry.url);
          running -= 1;
          pump();
        });
    });
  };

  return (url, priority = "background") => {
    const address = url.trim();
    if (address === "") return Promise.resolve("");
    const level = PRIORITY_LEVELS[priority] ?? 0;
    const known = entries.get(address);
    if (known) {
      if (!known.started && level > known.level) known.level = level;
      return known.promise;
    }
    let resolve!: (answer: string) => void;
    const promise = new Promise<string>((settle) => (resolve = settle));
    const entry: Entry = { url: address, level, started: false, promise, resolve };
    entries.set(address, entry);
    waiting.push(entry);
    if (!pumpScheduled) {
      pumpScheduled = true;
      queueMicrotask(pump);
    }
    return promise;
  };
}

/** The page's queue over the host (three at a time); outside the shell there is none. */
export function createPageMediaQueue(resolver: MediaResolver | null): MediaRequest | null {
  return resolver ? createMediaQueue(resolver, 3) : null;
}
