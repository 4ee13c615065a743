import { bodyText, messageBytesWithText } from "./pageSchemeCall";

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

test.each<[string, readonly string[]]>([
  ["no parts", []],
  ["one part", ['{\n  "a": 1\n}']],
  ["parts with escapes and characters of every length", ['{\n  "t": "\\"Гавань\t', "", '😀\u0001\u2028",', '\n  "u": "\\\\"\n}']],
])("a message with a text in parts is the bytes of its whole JSON text: %s", (_name, parts) => {
  const args = { directory: "/копии", fileName: "kavri-auto.kavribackup" };
  const whole = JSON.stringify({ cmd: "write_automatic_backup", args: { ...args, content: parts.join("") } });
  expect(messageBytesWithText("write_automatic_backup", args, parts)).toEqual(new TextEncoder().encode(whole));
});
