import { bodyText, callByPageSchemeWithText, MESSAGE_PART_BYTES, messagePiecesWithText, postedReply } from "./pageSchemeCall";

/** A response whose body arrives in CHUNKS, as a large answer of the page scheme does. */
function chunked(chunks: readonly number[][]): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(new Uint8Array(chunk));
      controller.close();
    },
  });
  return new Response(body);
}

test.each<[string, number[][], string]>([
  // "ж" (d0 b6) and "😀" (f0 9f 98 80) cut between two chunks.
  [
    "characters cut between chunks",
    [
      [0x61, 0xd0],
      [0xb6, 0xf0, 0x9f],
      [0x98, 0x80, 0x62],
    ],
    "aж😀b",
  ],
  ["a leading byte-order mark, dropped as text() drops it", [[0xef, 0xbb, 0xbf, 0x7b], [0x7d]], "{}"],
  ["a faulty byte, replaced", [[0x61, 0xff], [0x62]], "a\ufffdb"],
  ["a cut character at the end, replaced", [[0x61, 0xd0]], "a\ufffd"],
  ["no body", [], ""],
])("a body is read part by part to the text text() reads: %s", async (_name, chunks, text) => {
  expect(await bodyText(chunked(chunks))).toBe(text);
  expect(await chunked(chunks).text()).toBe(text);
});

describe("a message with a text in parts", () => {
  const args = { directory: "/копии", fileName: "kavri-auto.kavribackup" };
  const cases: [string, readonly string[]][] = [
    ["no parts", []],
    ["one part", ['{\n  "a": 1\n}']],
    [
      "parts with escapes and characters of every length",
      ['{\n  "t": "\\"Гавань\t', "", '😀\u0001\u2028",', '\n  "u": "\\\\"\n}'],
    ],
  ];

  // Pieces of a few bytes, and texts encoded a unit or a few at a time, cut characters of every
  // length and the pairs of surrogates everywhere.
  test.each(
    cases.flatMap(([name, parts]) =>
      [1, 2, 3, 7, 64, 4096].flatMap((pieceBytes) => [1, 2, 5].map((units) => [name, parts, pieceBytes, units] as const)),
    ),
  )(
    "is the bytes of its whole JSON text, in pieces: %s, pieces of %i bytes, %i units encoded at a time",
    (_name, parts, pieceBytes, units) => {
      const whole = new TextEncoder().encode(
        JSON.stringify({ cmd: "write_automatic_backup", args: { ...args, content: parts.join("") } }),
      );
      const pieces = [...messagePiecesWithText("write_automatic_backup", args, parts, pieceBytes, units)];
      expect(pieces.slice(0, -1).every((piece) => piece.length === pieceBytes)).toBe(true);
      expect(pieces.at(-1)!.length).toBeGreaterThan(0);
      expect(pieces.at(-1)!.length).toBeLessThanOrEqual(pieceBytes);
      expect(new Uint8Array(pieces.flatMap((piece) => [...piece]))).toEqual(whole);
    },
  );

  test("is made piece by piece as it is asked for, never whole", () => {
    const encoded: number[] = [];
    const encode = TextEncoder.prototype.encode;
    vi.spyOn(TextEncoder.prototype, "encode").mockImplementation(function (this: TextEncoder, text?: string) {
      encoded.push(text?.length ?? 0);
      return encode.call(this, text);
    });
    const parts = ["a".repeat(MESSAGE_PART_BYTES), "b".repeat(MESSAGE_PART_BYTES), "c".repeat(MESSAGE_PART_BYTES)];
    const pieces = messagePiecesWithText("write_automatic_backup", args, parts);
    const first = pieces.next().value!;
    // Two pieces' worth of text at most was encoded for the first piece; the message is nearly four.
    expect(encoded.reduce((sum, units) => sum + units, 0)).toBeLessThan(2 * MESSAGE_PART_BYTES);
    const rest = [...pieces];
    vi.restoreAllMocks();
    expect(first.length).toBe(MESSAGE_PART_BYTES);
    expect(rest.map((piece) => piece.length).slice(0, -1)).toEqual([MESSAGE_PART_BYTES, MESSAGE_PART_BYTES]);
    expect(first.length * 3 + rest.at(-1)!.length).toBe(
      new TextEncoder().encode(JSON.stringify({ cmd: "write_automatic_backup", args: { ...args, content: parts.join("") } }))
        .length,
    );
  });
});

describe("a message posted as bytes", () => {
  const ADDRESS = "kavri://app/.kavri-message";
  const TOKEN = "0123456789abcdef0123456789abcdef";

  /** The page scheme's requests: each address with its body's length; parts answered with the token. */
  function pageScheme(refuse = "") {
    const posts: { address: string; bytes: Uint8Array }[] = [];
    vi.stubGlobal("fetch", async (address: string, init: RequestInit) => {
      posts.push({ address, bytes: new Uint8Array(init.body as Uint8Array) });
      if (refuse !== "" && address.startsWith(`${ADDRESS}-part/`)) return new Response(refuse, { status: 400 });
      return new Response(address === `${ADDRESS}-part` ? TOKEN : address.startsWith(`${ADDRESS}-part/`) ? "" : "1null");
    });
    return posts;
  }
  afterEach(() => vi.unstubAllGlobals());

  test.each<[number, string[]]>([
    [10, [ADDRESS]],
    [MESSAGE_PART_BYTES, [ADDRESS]],
    [MESSAGE_PART_BYTES + 1, [`${ADDRESS}-part`, `${ADDRESS}/${TOKEN}`]],
    [2 * MESSAGE_PART_BYTES + 1, [`${ADDRESS}-part`, `${ADDRESS}-part/${TOKEN}`, `${ADDRESS}/${TOKEN}`]],
  ])("of %i bytes goes in parts to %o, which make the message in order", async (length, addresses) => {
    const posts = pageScheme();
    const message = new Uint8Array(length).map((_, index) => index % 251);
    expect(await postedReply(ADDRESS, "save_persisted_state", message)).toBe("1null");
    expect(posts.map((post) => post.address)).toEqual(addresses);
    expect(posts.every((post) => post.bytes.length <= MESSAGE_PART_BYTES)).toBe(true);
    const joined = new Uint8Array(length);
    let at = 0;
    for (const post of posts) {
      joined.set(post.bytes, at);
      at += post.bytes.length;
    }
    expect(at).toBe(length);
    // The first byte out of place, if any (a deep comparison of megabytes takes far too long).
    expect(joined.findIndex((byte, index) => byte !== message[index])).toBe(-1);
  });

  test.each<[string, number, string[]]>([
    ["one part", 120, [ADDRESS]],
    ["parts", MESSAGE_PART_BYTES, [`${ADDRESS}-part`, `${ADDRESS}-part/${TOKEN}`, `${ADDRESS}/${TOKEN}`]],
  ])("a text in parts goes as its message's bytes, in %s", async (_name, escapedBytes, addresses) => {
    const posts = pageScheme();
    // Each half of the text takes about escapedBytes of the message: 'ж"' four bytes, "😀\n" six.
    const parts = ['ж"'.repeat(escapedBytes / 4), "😀\n".repeat(escapedBytes / 6)];
    const args = { directory: "/копии", fileName: "kavri-auto.kavribackup" };
    expect(await callByPageSchemeWithText(ADDRESS, "write_automatic_backup", args, parts)).toBeNull();
    expect(posts.map((post) => post.address)).toEqual(addresses);
    const whole = new TextEncoder().encode(
      JSON.stringify({ cmd: "write_automatic_backup", args: { ...args, content: parts.join("") } }),
    );
    expect(posts.reduce((sum, post) => sum + post.bytes.length, 0)).toBe(whole.length);
    let at = 0;
    for (const post of posts) {
      expect(post.bytes.findIndex((byte, index) => byte !== whole[at + index])).toBe(-1);
      at += post.bytes.length;
    }
  });

  test("a part the host refuses fails the call with why, and nothing more is posted", async () => {
    const posts = pageScheme("the message is larger than the host takes");
    await expect(postedReply(ADDRESS, "save_persisted_state", new Uint8Array(3 * MESSAGE_PART_BYTES))).rejects.toBe(
      "command save_persisted_state cannot be sent to the host: status 400: the message is larger than the host takes",
    );
    expect(posts).toHaveLength(2);
  });
});
