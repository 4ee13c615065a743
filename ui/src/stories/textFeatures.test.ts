import {
  cueKinds,
  cueStrings,
  findEventCues,
  firstCharacters,
  stemWord,
  titleNumbers,
  tokenizeText,
  wordsOf,
} from "./textFeatures";
import { fnv1aBase36 } from "./fnv1a";
import { windowFeatures } from "./storyFeatures";

test.each([
  ["перенесли", "перенесл"],
  ["обновления", "обновлени"],
  ["России", "росси"],
  ["игры", "игры"], // removing "ы" would leave three letters
  ["Москве", "москв"],
  ["сообщили", "сообщ"],
  ["ёлки", "елки"],
  ["launching", "launch"],
  ["updates", "updat"],
  ["markedly", "mark"],
  ["played", "play"],
  ["games", "games"], // five letters: English endings only from six
  ["café", "café"], // neither only Russian nor only English letters
  ["news", ""],
  ["the", ""],
  ["это", ""],
  ["it", ""],
  ["I", "i"],
  ["mix", "mix"],
  ["XIV", "xiv"],
  ["PS5", "ps5"],
  ["AI", "ai"],
  ["ИИ", "ии"],
  ["Xbox", "xbox"],
  ["5", "5"],
  ["2026", "2026"],
  ["5млн", "5млн"],
  ["10gb", "10gb"],
])("the stem of %s is %j", (word, stem) => {
  expect(stemWord(word)).toBe(stem);
});

test.each([
  ["GTA 6 перенесли на 2026 год", ["gta", "6", "перенесл", "2026", "год"]],
  ["GTA 6 delayed to 2026", ["gta", "6", "delay", "2026"]],
  // The markers follow the stems, one per rule that a stem meets, repeats included.
  [
    "Обмен пленными между Россией и Украиной",
    ["обмен", "пленн", "межд", "россией", "украин", "обмен", "плен", "россия", "украина"],
  ],
  ["военнопленные, обменяли", ["военнопленн", "обмен", "плен", "обмен"]],
  // "всё" reads as the stop word "все".
  ["It's the PS5 — и всё", ["ps5"]],
  ["", []],
])("tokens of %j", (text, tokens) => {
  expect(tokenizeText(text)).toEqual(tokens);
});

test.each([
  ["GTA 6 перенесли на 2026", ["delay"]],
  ["GTA 6 delayed to 2026", ["delay"]],
  ["Hotfix Released", ["release", "update"]],
  ["Закрытие серверов", ["shutdown"]],
  ["Ёлочные игрушки подешевели", ["sale"]],
  ["Новый тизер раскрыт раньше срока", ["leak", "trailer"]],
  ["Иск против студии", ["lawsuit"]],
  // A plain substring search: "суд" inside a longer word and "fine" inside "finest" count too.
  ["Рассудительный обзор", ["review", "lawsuit"]],
  ["The finest hour", ["lawsuit"]],
  ["Обмен военнопленными", ["exchange"]],
  ["Погода на выходные", []],
])("event cues of %j", (text, kinds) => {
  expect(cueKinds(findEventCues(text)).sort()).toEqual([...kinds].sort());
});

test.each([
  ["GTA 6 перенесли на 2026", ["6", "2026"]],
  ["Выручка 5млн", ["5"]],
  ["Серия 12345", []],
  ["x2 и PS5", []],
  ["_7 и 7_", []],
  ["Версии 1.5 и 2,75.", ["1.5", "2,75"]],
  ["3 из 10, снова 3", ["3", "10"]],
])("numbers of the title %j", (title, numbers) => {
  expect([...titleNumbers(title)]).toEqual(numbers);
});

test.each([
  ["a", "1r9wi7g"],
  ["abc", "7aigaz"],
  ["", (2166136261).toString(36)],
])("FNV-1a of %j in base 36 is %s", (text, hash) => {
  expect(fnv1aBase36(text)).toBe(hash);
});

test("a character outside the basic plane is hashed by its first UTF-16 unit alone", () => {
  expect(fnv1aBase36("😀a")).toBe(fnv1aBase36("\ud83da"));
  expect(fnv1aBase36("😀a")).not.toBe(fnv1aBase36("\ud83d\ud83da"));
});

test("the excerpt's first characters count whole characters, not UTF-16 units", () => {
  expect(firstCharacters("😀😀😀", 2)).toBe("😀😀");
  expect(firstCharacters("abc", 5)).toBe("abc");
});

test("no cue string of one kind starts with a cue string of another kind", () => {
  const cues = Object.entries(cueStrings()).flatMap(([kind, strings]) => strings.map((cue) => ({ kind, cue })));
  const clashes = cues.flatMap((a) =>
    cues.filter((b) => a.kind !== b.kind && b.cue.startsWith(a.cue)).map((b) => `${a.cue}/${b.cue}`),
  );
  expect(clashes).toEqual([]);
});

test("every kind is found however its cues overlap others in the text", () => {
  // "раскрыт раньше" (leak) holds no other cue, "перенесли" a delay; a match in the middle of
  // another must not hide it.
  expect(cueKinds(findEventCues("обменяли пленных и военнопленных")).sort()).toEqual(["exchange"]);
  expect(cueKinds(findEventCues("суды, иски, штрафы и обзоры")).sort()).toEqual(["lawsuit", "review"]);
  expect(cueKinds(findEventCues("релиз перенесли")).sort()).toEqual(["delay", "release"]);
});

test.each([
  "GTA 6 перенесли на 2026 год, а не осенью!",
  "  leading and trailing  ",
  "café naïve Σίσυφος ΟΔΟΣ 中文字 ١٢٣ ²",
  "emoji 😀 between 𝐀𝐁 words",
  "x\u0301y İstanbul",
  "",
])("the words of %j are the runs of letters and numbers", (text) => {
  expect(wordsOf(text)).toEqual(text.match(/[\p{L}\p{N}]+/gu) ?? []);
});

test.each([
  ["Утечка: сюжет раскрыт раньше срока", ""],
  ["Сюжет раскрыт", "раньше срока, и это обзор"],
  ["Закрытие серверов", "закрытие сервер назначено"],
  ["Поиск игры LEA\u212A", "ΑΣ'Β fine print"],
  ["Ёлка и обмЁн", "😀 перенёс 𝐀 релиз"],
  ["раскрыт", "раньше"],
  ["", ""],
])("an article titled %j finds the cues of its whole text", (title, excerpt) => {
  const features = windowFeatures([{ id: "a", feedId: "f", title, excerpt, publishedAt: "" }]);
  expect(cueKinds(features.cues[0]!)).toEqual(cueKinds(findEventCues(`${title} ${excerpt}`)));
});
