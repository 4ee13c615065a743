import { pageSchemeBackupHost } from "./pageSchemeBackupHost";
import { makeArticle, makeFeed, makeSnapshot } from "../library/testRecords";
import type { Article } from "../library/records";
import { ANSWER_PART_HEADER, DEFLATED_ANSWER_QUERY, DEFLATED_ANSWER_TYPE } from "../host/pageSchemeCall";

const ADDRESS = "kavri://app/.kavri-message";
const JOB_TIME = new Date("2026-03-04T05:06:07.000Z");

/**
 * A page scheme that answers posted messages by REPLY and serves handed-over answers once, by
 * their path, deflated when the reader asks for them so, as the host does (in one part).
 */
function pageScheme(reply: (message: { cmd: string; args: Record<string, unknown> }) => string, answers: Map<string, string>) {
  const posted: { cmd: string; args: Record<string, unknown> }[] = [];
  const fetcher = vi.fn(async (address: string, init?: RequestInit) => {
    if (init?.method === "POST") {
      expect(address).toBe(ADDRESS);
      // The body as the host reads it: text, or the UTF-8 bytes of the text.
      const message = JSON.parse(typeof init.body === "string" ? init.body : new TextDecoder().decode(init.body as Uint8Array));
      posted.push(message);
      return new Response(reply(message), { status: 200 });
    }
    // Each answer in one part, under its address and "/0".
    const [path, query] = address.split("?");
    const answer = path!.replace(/\/0$/, "");
    const text = answer !== path ? answers.get(answer) : undefined;
    answers.delete(answer);
    if (text === undefined) return new Response("", { status: 404 });
    const part = { [ANSWER_PART_HEADER]: `0 1 ${new TextEncoder().encode(text).length}` };
    if (query !== DEFLATED_ANSWER_QUERY) return new Response(text, { status: 200, headers: part });
    const deflated = new Response(text).body!.pipeThrough(new CompressionStream("deflate"));
    return new Response(deflated, { status: 200, headers: { "Content-Type": DEFLATED_ANSWER_TYPE, ...part } });
  });
  vi.stubGlobal("fetch", fetcher);
  return { posted, fetcher };
}

afterEach(() => vi.unstubAllGlobals());

test("the whole library is asked for by a posted message and its handed-over answer read and parsed in place", async () => {
  const stored = makeSnapshot({ feeds: [makeFeed("a", { name: "Гавань" })] });
  const answers = new Map([["kavri://app/.kavri-answer/t1", JSON.stringify(stored)]]);
  const { posted } = pageScheme(() => "2kavri://app/.kavri-answer/t1 1", answers);
  const loaded = await pageSchemeBackupHost(ADDRESS, "RU", JOB_TIME).loadLibrary();
  expect(posted).toEqual([{ cmd: "load_persisted_state", args: { includeAllBodies: true } }]);
  expect(loaded.feeds.map((feed) => feed.name)).toEqual(["Гавань"]);
  expect(answers.size).toBe(0);
});

test("a backup's library is asked for without its reader copies, with their sizes; an answer without the sizes fails", async () => {
  const stored = makeSnapshot({ feeds: [makeFeed("a", { name: "Гавань" })] });
  // The articles come by field, each field a list in the articles' order.
  const articles = [makeArticle("1", "a", { title: "Первая" }), makeArticle("2", "a", { read: true })];
  const fields = Object.fromEntries(
    Object.keys(articles[0]!).map((key) => [key, articles.map((article) => article[key as keyof Article])]),
  );
  const answer = { state: { ...stored, articles: [] }, articles: fields, readerCopies: [5, 7, 0, 2] };
  const answers = new Map([["kavri://app/.kavri-answer/t2", JSON.stringify(answer)]]);
  const { posted } = pageScheme(() => "2kavri://app/.kavri-answer/t2 1", answers);
  const loaded = await pageSchemeBackupHost(ADDRESS, "RU", JOB_TIME).loadLibraryWithoutCopies!();
  expect(posted).toEqual([{ cmd: "load_backup_library", args: {} }]);
  expect(loaded.snapshot.feeds.map((feed) => feed.name)).toEqual(["Гавань"]);
  expect(loaded.snapshot.articles).toEqual(articles);
  expect(loaded.readerCopies).toEqual([5, 7, 0, 2]);
  for (const [broken, why] of [
    [{ ...answer, readerCopies: undefined }, "without the sizes of its reader copies"],
    [{ ...answer, readerCopies: [5, -7, 0, 2] }, "without the sizes of its reader copies"],
    [{ ...answer, readerCopies: [5, 7] }, "without the sizes of its reader copies"],
    [{ ...answer, articles: { ...fields, read: [true] } }, "without its articles"],
    [{ ...answer, articles: undefined }, "without its articles"],
  ] as const) {
    pageScheme(() => `1${JSON.stringify(broken)}`, new Map());
    await expect(pageSchemeBackupHost(ADDRESS, "RU", JOB_TIME).loadLibraryWithoutCopies!()).rejects.toThrow(why);
  }
});

test.each<[string, string]>([
  ["the host's error", "0Папка автоматических копий недоступна."],
  ["a reply no one can read", "9?"],
  ["a handed-over answer already read", "2kavri://app/.kavri-answer/gone 1"],
])("%s fails the load with its text", async (_name, reply) => {
  pageScheme(() => reply, new Map());
  await expect(pageSchemeBackupHost(ADDRESS, "RU", JOB_TIME).loadLibrary()).rejects.toMatch(
    /Папка автоматических копий недоступна\.|a reply the page cannot read|status 404/,
  );
});

test.each([
  [
    { command: "save_export_file", suggestedName: "kavri-backup.kavribackup" } as const,
    { kind: "backup", suggestedName: "kavri-backup.kavribackup" },
  ],
  [
    { command: "write_automatic_backup", directory: "/b", fileName: "kavri-auto.kavribackup" } as const,
    { directory: "/b", fileName: "kavri-auto.kavribackup" },
  ],
])("the backup text goes to the host as the posted body of %o, its parts joined", async (target, args) => {
  const { posted } = pageScheme(() => '1"/saved"', new Map());
  // Escapes in every part, two-byte and four-byte characters, a part of nothing.
  const parts = ['{\n  "title": "Гавань \\"', "", '\t😀\u0001",\n', '  "x": 1\n}'];
  expect(await pageSchemeBackupHost(ADDRESS, "RU", JOB_TIME).write(target, { parts })).toBe("/saved");
  expect(posted).toEqual([{ cmd: target.command, args: { ...args, content: parts.join("") } }]);
  // A text with markers in the copies' places asks the host to splice its copies in.
  await pageSchemeBackupHost(ADDRESS, "RU", JOB_TIME).write(target, { parts, markedCopies: true });
  expect(posted[1]).toEqual({ cmd: target.command, args: { ...args, readerCopies: true, content: parts.join("") } });
});

test("the file the user opens is asked for by a posted message, its text read from the handed-over answer; none chosen is null", async () => {
  const file = { path: "/x/old.kavribackup", name: "old.kavribackup", content: "{ the opened backup }" };
  const answers = new Map([["kavri://app/.kavri-answer/f1", JSON.stringify(file)]]);
  const { posted } = pageScheme(() => "2kavri://app/.kavri-answer/f1 1", answers);
  expect(await pageSchemeBackupHost(ADDRESS, "", new Date(0)).openFile("backup")).toEqual(file);
  expect(posted).toEqual([{ cmd: "open_import_file", args: { kind: "backup" } }]);
  pageScheme(() => "1null", new Map());
  expect(await pageSchemeBackupHost(ADDRESS, "", new Date(0)).openFile("opml")).toBeNull();
});
