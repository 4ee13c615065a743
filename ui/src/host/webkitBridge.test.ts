// @vitest-environment jsdom
import { HostEvents, RepliesAhead, hasWebkitBridge, invokeRaw } from "./webkitBridge";
import { createShell } from "./shellBridge";
import { ANSWER_PART_HEADER, DEFLATED_ANSWER_TYPE } from "./pageSchemeCall";

type Post = (message: string) => Promise<unknown>;

function installHost(post: Post): string[] {
  const sent: string[] = [];
  window.webkit = {
    messageHandlers: {
      kavri: {
        postMessage: (message: string) => {
          sent.push(message);
          return post(message);
        },
      },
    },
  };
  return sent;
}

afterEach(() => {
  delete window.webkit;
  delete window.__kavriEvent;
});

describe("commands", () => {
  test("sends the name and arguments as JSON text and resolves with the parsed answer", async () => {
    const sent = installHost(async () => '1{"items":[1,2],"etag":null}');
    await expect(invokeRaw("fetch_feed", { url: "u", force: false })).resolves.toEqual({ items: [1, 2], etag: null });
    await expect(invokeRaw("get_system_region")).resolves.toEqual({ items: [1, 2], etag: null });
    expect(sent.map((text) => JSON.parse(text))).toEqual([
      { cmd: "fetch_feed", args: { url: "u", force: false } },
      { cmd: "get_system_region", args: {} },
    ]);
  });

  test("bytes are announced, not sent as arguments", async () => {
    const sent = installHost(async () => "1null");
    await invokeRaw("save_export_file", new Uint8Array([1, 2]));
    await invokeRaw("save_export_file", new ArrayBuffer(4));
    expect(sent.map((text) => JSON.parse(text))).toEqual([
      { cmd: "save_export_file", bytes: true },
      { cmd: "save_export_file", bytes: true },
    ]);
  });

  test.each([
    ["a failure reply", async () => "0Command Fetch_feed not found", "Command Fetch_feed not found"],
    ["an empty failure", async () => "0", ""],
    [
      "a refused message",
      () => Promise.reject(new Error("the page at this address may not call the host")),
      "the page at this address may not call the host",
    ],
    ["a reply of another kind", async () => 1, "the host gave command x a reply the page cannot read"],
    ["a reply without its mark", async () => "null", "the host gave command x a reply the page cannot read"],
  ])("rejects with the text for %s", async (_, post, text) => {
    installHost(post as Post);
    const outcome = await invokeRaw("x").then(
      () => "resolved",
      (error: unknown) => error,
    );
    expect(outcome).toBe(text);
  });

  test("without the host there is no bridge and calls reject", async () => {
    expect(hasWebkitBridge()).toBe(false);
    await expect(invokeRaw("get_system_region")).rejects.toBe("the host bridge is not available");
    installHost(async () => "1null");
    expect(hasWebkitBridge()).toBe(true);
  });

  /** BODY deflated as the host sends it (zlib), served with the deflated answer's type and HEADERS. */
  function deflated(body: Uint8Array<ArrayBuffer>, headers: Record<string, string> = {}): Response {
    const stream = new Response(body).body!.pipeThrough(new CompressionStream("deflate"));
    return new Response(stream, { status: 200, headers: { "Content-Type": DEFLATED_ANSWER_TYPE, ...headers } });
  }

  // A JSON text in parts as the host cuts them, where characters start. Characters of two and four
  // bytes all through, so that the inflated chunks cut among them; a part that begins with a
  // byte-order mark keeps it, as a character of the answer.
  const TEXT_PARTS = ['"' + "x".repeat(2 << 20) + "ёж", "\ufeff😀ё".repeat(50_000), "ж😀".repeat(50_000) + '"'];
  const encoded = (parts: readonly string[]) => parts.map((part) => new TextEncoder().encode(part));

  /** A page scheme serving PARTS under kavri://app/.kavri-answer/0f once each, through RESPOND. */
  function serveParts(
    parts: Uint8Array<ArrayBuffer>[],
    respond: (part: Uint8Array<ArrayBuffer>, header: string) => Response | Promise<Response> = (part, header) =>
      deflated(part, { [ANSWER_PART_HEADER]: header }),
  ): string[] {
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (address: string) => {
      fetched.push(address);
      const index = Number(/\/0f\/(\d+)\?deflate$/.exec(address)?.[1] ?? NaN);
      const part = parts[index];
      if (part === undefined || fetched.filter((earlier) => earlier === address).length > 1) {
        return new Response("", { status: 404 });
      }
      return respond(part, `${index} ${parts.length} ${part.length}`);
    });
    return fetched;
  }

  test.each([
    ["deflated, in one part", [TEXT_PARTS.join("")], undefined],
    ["deflated, in three parts", TEXT_PARTS, undefined],
    [
      "plain, by a host that does not deflate",
      TEXT_PARTS,
      (part: Uint8Array<ArrayBuffer>, header: string) => new Response(part, { headers: { [ANSWER_PART_HEADER]: header } }),
    ],
  ])("a handed-over answer's parts are asked for deflated, read once each and joined: %s", async (_, texts, respond) => {
    try {
      const fetched = serveParts(encoded(texts), respond);
      installHost(async () => `2kavri://app/.kavri-answer/0f ${texts.length}`);
      await expect(invokeRaw("load_persisted_state")).resolves.toBe(JSON.parse(TEXT_PARTS.join("")));
      expect([...fetched].sort()).toEqual(texts.map((_, index) => `kavri://app/.kavri-answer/0f/${index}?deflate`));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test.each<[string, string, (part: Uint8Array<ArrayBuffer>, header: string) => Response | Promise<Response>, string]>([
    ["a gone part", " 3", () => new Response("", { status: 404 }), "part 1 of 3: status 404"],
    ["a failed read", " 3", () => Promise.reject(new Error("load failed")), "load failed"],
    [
      "a deflated part whose bytes are not deflated",
      " 3",
      (part, header) => new Response(part, { headers: { "Content-Type": DEFLATED_ANSWER_TYPE, [ANSWER_PART_HEADER]: header } }),
      "",
    ],
    ["a short part", " 3", (part, header) => deflated(part.subarray(1), { [ANSWER_PART_HEADER]: header }), "part 1 of 3 has "],
    [
      "a part served in another's place",
      " 3",
      (part, header) => deflated(part, { [ANSWER_PART_HEADER]: header.replace(/^0 /, "1 ") }),
      'part 1 of 3 came as "1 3 ',
    ],
    [
      "a part of another answer",
      " 3",
      (part, header) => deflated(part, { [ANSWER_PART_HEADER]: header.replace(" 3 ", " 4 ") }),
      "part 1 of 3 came as",
    ],
    ["a part without its header", " 3", (part) => deflated(part), 'part 1 of 3 came as ""'],
  ])("a handed-over answer that cannot be read rejects with why: %s", async (_, count, respond, why) => {
    // Only the first part is damaged; the others are whole.
    serveParts(encoded(TEXT_PARTS), (part, header) =>
      header.startsWith("0 ") ? respond(part, header) : deflated(part, { [ANSWER_PART_HEADER]: header }),
    );
    try {
      installHost(async () => `2kavri://app/.kavri-answer/0f${count}`);
      const failure = "the host's answer to command load_persisted_state cannot be read: ";
      // The inflater's own words for damaged bytes are the engine's.
      await expect(invokeRaw("load_persisted_state")).rejects.toSatisfy(
        (error) => typeof error === "string" && error.startsWith(failure + why) && error.length > failure.length,
      );
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test.each([
    ["without its count of parts", "2kavri://app/.kavri-answer/0f"],
    ["with no parts", "2kavri://app/.kavri-answer/0f 0"],
    ["with a count that is not one", "2kavri://app/.kavri-answer/0f 3x"],
  ])("a handed-over answer's reply %s is one the page cannot read, and nothing is fetched", async (_, reply) => {
    const fetched = serveParts(encoded(TEXT_PARTS));
    try {
      installHost(async () => reply);
      await expect(invokeRaw("load_persisted_state")).rejects.toBe(
        "the host gave command load_persisted_state a reply the page cannot read",
      );
      expect(fetched).toEqual([]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  describe("a large message", () => {
    // {"cmd":"save_library","args":{"t":"…"}} is this many units longer than its text.
    const overhead = JSON.stringify({ cmd: "save_library", args: { t: "" } }).length;
    const threshold = 1024 * 1024;
    const args = (units: number) => ({ t: "ё".repeat(units - overhead) });

    function stubFetch(answer: (address: string, init?: RequestInit) => Promise<Response>) {
      const fetched: { address: string; init?: RequestInit }[] = [];
      vi.stubGlobal("fetch", (address: string, init?: RequestInit) => {
        fetched.push({ address, init });
        return answer(address, init);
      });
      return fetched;
    }

    afterEach(() => {
      vi.unstubAllGlobals();
    });

    test("from its size on goes as the body of a simple request of the page scheme; below it by the handler", async () => {
      const fetched = stubFetch(async () => new Response("1null", { status: 200 }));
      const sent = installHost(async () => "1null");
      await invokeRaw("save_library", args(threshold - 1));
      expect(sent.map((text) => text.length)).toEqual([threshold - 1]);
      expect(fetched).toEqual([]);

      await expect(invokeRaw("save_library", args(threshold))).resolves.toBeNull();
      expect(sent).toHaveLength(1);
      expect(fetched).toHaveLength(1);
      const { address, init } = fetched[0]!;
      expect(address).toBe("kavri://app/.kavri-message");
      expect(init?.method).toBe("POST");
      expect(init?.cache).toBe("no-store");
      expect(init?.headers).toEqual({ "Content-Type": "text/plain;charset=UTF-8" });
      expect(JSON.parse(init?.body as string)).toEqual({ cmd: "save_library", args: args(threshold) });
    });

    test.each([
      ["an answer", '1{"saved":3}', { saved: 3 }],
      ["a handed-over answer", "2kavri://app/.kavri-answer/0f 1", "handed"],
    ])("its reply is read as a handler's reply: %s", async (_, reply, answer) => {
      const fetched = stubFetch(async (address) =>
        address.endsWith(".kavri-message")
          ? new Response(reply, { status: 200 })
          : new Response('"handed"', { status: 200, headers: { [ANSWER_PART_HEADER]: "0 1 8" } }),
      );
      installHost(async () => "1null");
      await expect(invokeRaw("save_library", args(threshold))).resolves.toEqual(answer);
      expect(fetched.map((call) => call.address)).toEqual(
        reply.startsWith("2")
          ? ["kavri://app/.kavri-message", "kavri://app/.kavri-answer/0f/0?deflate"]
          : ["kavri://app/.kavri-message"],
      );
    });

    test.each([
      ["a failure reply", async () => new Response("0Command save_library not found"), "Command save_library not found"],
      [
        "a refused caller",
        async () => new Response("the page at this address may not call the host", { status: 403 }),
        "command save_library cannot be sent to the host: status 403: the page at this address may not call the host",
      ],
      [
        "a refusal without a text",
        async () => new Response("", { status: 405 }),
        "command save_library cannot be sent to the host: status 405",
      ],
      [
        "a failed request",
        () => Promise.reject(new TypeError("Load failed")),
        "command save_library cannot be sent to the host: Load failed",
      ],
      [
        "a reply without its mark",
        async () => new Response("null"),
        "the host gave command save_library a reply the page cannot read",
      ],
    ])("rejects with the text for %s", async (_, answer, text) => {
      stubFetch(answer);
      installHost(async () => "1null");
      await expect(invokeRaw("save_library", args(threshold))).rejects.toBe(text);
    });
  });

  test("a large answer arrives whole", async () => {
    const text = "x".repeat(8 << 20) + "end";
    installHost(async () => "1" + JSON.stringify(text));
    await expect(invokeRaw("load_persisted_state")).resolves.toBe(text);
  });
});

describe("messages sent ahead", () => {
  test("the first call of the same message takes the reply; later calls and other messages are sent", async () => {
    const ahead = new RepliesAhead();
    let answer = 0;
    const sent = installHost(async () => `1${(answer += 1)}`);
    ahead.ask("load_persisted_state", { includeAllBodies: false });
    ahead.ask("get_system_region");
    // Asked again before it is taken, the message is not sent twice.
    ahead.ask("get_system_region");
    expect(sent).toEqual([
      '{"cmd":"load_persisted_state","args":{"includeAllBodies":false}}',
      '{"cmd":"get_system_region","args":{}}',
    ]);
    // Other arguments are another message.
    await expect(invokeRaw("load_persisted_state", { includeAllBodies: true }, ahead)).resolves.toBe(3);
    await expect(invokeRaw("get_system_region", undefined, ahead)).resolves.toBe(2);
    await expect(invokeRaw("load_persisted_state", { includeAllBodies: false }, ahead)).resolves.toBe(1);
    await expect(invokeRaw("get_system_region", undefined, ahead)).resolves.toBe(4);
    expect(sent).toHaveLength(4);
  });

  test("a reply that failed ahead fails the call that takes it, with the host's text", async () => {
    const ahead = new RepliesAhead();
    const sent = installHost((message) =>
      message.includes("get_system_region") ? Promise.reject(new Error("refused")) : Promise.resolve("0no database"),
    );
    ahead.ask("get_system_region");
    ahead.ask("load_persisted_state");
    await Promise.resolve();
    await expect(invokeRaw("get_system_region", undefined, ahead)).rejects.toBe("refused");
    await expect(invokeRaw("load_persisted_state", undefined, ahead)).rejects.toBe("no database");
    expect(sent).toHaveLength(2);
  });

  test("outside the shell nothing is sent ahead", async () => {
    const ahead = new RepliesAhead();
    ahead.ask("get_system_region");
    const sent = installHost(async () => "1null");
    await invokeRaw("get_system_region", undefined, ahead);
    expect(sent).toEqual(['{"cmd":"get_system_region","args":{}}']);
  });
});

describe("events", () => {
  test("reach each listener of the name with the parsed payload until it unlistens", () => {
    const events = new HostEvents();
    const seen: unknown[] = [];
    const first = events.listen("kavri://close-requested", (payload) => seen.push(["first", payload]));
    const second = events.listen("kavri://close-requested", (payload) => seen.push(["second", payload]));
    events.listen("other", (payload) => seen.push(["other", payload]));
    events.deliver("kavri://close-requested", "null");
    first();
    events.deliver("kavri://close-requested", '{"a":1}');
    second();
    events.deliver("kavri://close-requested", "null");
    expect(seen).toEqual([
      ["first", null],
      ["second", null],
      ["second", { a: 1 }],
    ]);
  });

  test("a failing listener does not keep the event from the next; a bad payload reaches none", () => {
    const events = new HostEvents();
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: unknown[] = [];
    const off = [
      events.listen("site", () => {
        throw new Error("boom");
      }),
      events.listen("site", (payload) => seen.push(payload)),
    ];
    events.deliver("site", "[1]");
    events.deliver("site", "{not json");
    expect(seen).toEqual([[1]]);
    expect(errors).toHaveBeenCalledTimes(2);
    off.forEach((unlisten) => unlisten());
    // Nobody listens any more: a payload is not even read.
    events.deliver("site", "{not json");
    expect(errors).toHaveBeenCalledTimes(2);
    errors.mockRestore();
  });

  test("the same function listening twice is unlistened one subscription at a time", () => {
    const events = new HostEvents();
    const seen: unknown[] = [];
    const handler = (payload: unknown) => seen.push(payload);
    const once = events.listen("twice", handler);
    const again = events.listen("twice", handler);
    once();
    events.deliver("twice", "2");
    again();
    events.deliver("twice", "3");
    expect(seen).toEqual([2]);
  });

  test("the shell made over the host's bridge hears the host's calls of window.__kavriEvent; none without it", async () => {
    expect(createShell()).toBeNull();
    expect(window.__kavriEvent).toBeUndefined();
    installHost(async () => "1null");
    const shell = createShell()!;
    const seen: unknown[] = [];
    const unlisten = await shell.listen("kavri://article-loaded", (payload) => seen.push(payload));
    window.__kavriEvent!("kavri://article-loaded", '{"url":"https://example.org/"}');
    unlisten();
    window.__kavriEvent!("kavri://article-loaded", "null");
    expect(seen).toEqual([{ url: "https://example.org/" }]);
  });
});
