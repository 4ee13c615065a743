import { defaultUiSettings, normalizeUiSettings } from "../library/uiSettings";
import type { UiSettings } from "../library/records";
import { BUILTIN_CONTENT_BLOCKER_STATUS } from "../host/hostClient";
import type { ContentBlockerStatus } from "../host/hostClient";
import { FakeHost } from "../host/fakeHost";
import { HostClient } from "../host/hostClient";
import {
  effectiveSiteSettings,
  normalizeZoom,
  removeSourceZoom,
  setSourceFlag,
  setSourceZoom,
  sourceChoices,
  steppedZoom,
  toggledAdBlock,
  toggledAudio,
  toggledDark,
} from "./siteChoices";
import {
  ContentBlockerController,
  FILTER_UPDATE_FAILED,
  FILTER_UPDATE_OUTSIDE,
  filterGenerationOf,
  loadContentBlockerStatus,
  requestFilterUpdate,
} from "./contentBlockerClient";
import { SystemClock } from "../clock/clock";

const ui = (change: Partial<UiSettings> = {}): UiSettings => ({ ...defaultUiSettings("ru"), ...change });

test.each([
  [1.25, undefined, 1.3],
  [0.04, undefined, 0.5],
  [7, undefined, 3],
  ["1.2", undefined, 1.2],
  [Number.NaN, 1.2, 1.2],
  [null, 9, 3],
  [undefined, undefined, 1],
])("normalizeZoom(%s, fallback %s) is %s", (value, fallback, zoom) => {
  expect(normalizeZoom(value, fallback)).toBe(zoom);
});

test("a source without its own zoom follows the text scale; + stores a step, the value button removes it", () => {
  let settings = ui({ textScale: 1.2 });
  expect(sourceChoices(settings, "f").zoom).toBe(1.2);
  settings = setSourceZoom(settings, "f", steppedZoom(sourceChoices(settings, "f").zoom, 1));
  expect(settings.sourceWebsiteZoomLevels).toEqual({ f: 1.3 });
  expect(sourceChoices(settings, "f")).toMatchObject({ zoom: 1.3, zoomOverridden: true });
  settings = removeSourceZoom(settings, "f");
  expect(sourceChoices(settings, "f")).toMatchObject({ zoom: 1.2, zoomOverridden: false });
  expect(steppedZoom(3, 1)).toBe(3);
  expect(steppedZoom(0.5, -1)).toBe(0.5);
});

test("stored zoom maps read clamped, without what is not a number", () => {
  const read = normalizeUiSettings({ sourceWebsiteZoomLevels: { a: 7, b: "x", c: 0.44, d: Number.NaN } }, "RU");
  expect(read.sourceWebsiteZoomLevels).toEqual({ a: 3, c: 0.5 });
});

test("maps read as their first 2000 valid entries; long, blank and wrong-valued entries are dropped", () => {
  const big = Object.fromEntries(Array.from({ length: 2500 }, (_, index) => [`s${index}`, true]));
  const read = normalizeUiSettings(
    {
      sourceWebsiteDarkModes: big,
      sourceWebsiteAudioModes: { ["k".repeat(201)]: true, "   ": true, " ok ": false, bad: "yes" },
      sourceViewModes: { a: "site", b: "web", c: "reader" },
    },
    "RU",
  );
  expect(Object.keys(read.sourceWebsiteDarkModes)).toHaveLength(2000);
  expect(read.sourceWebsiteDarkModes.s1999).toBe(true);
  expect(read.sourceWebsiteDarkModes.s2000).toBeUndefined();
  expect(read.sourceWebsiteAudioModes).toEqual({ ok: false });
  expect(read.sourceViewModes).toEqual({ a: "site", c: "reader" });
});

test.each([
  ["light theme, dark wanted", "light", false, { dark: false, audio: false, mobile: false, adBlock: true }],
  ["dark theme, defaults", "dark", false, { dark: true, audio: false, mobile: false, adBlock: true }],
  ["dark theme, safe mode", "dark", true, { dark: true, audio: false, mobile: false, adBlock: true }],
] as const)("effective settings in the %s case", (_what, theme, safe, expected) => {
  expect(effectiveSiteSettings(ui(), "f", theme, safe, 1)).toMatchObject(expected);
});

test("safe mode ignores the source's own choices and uses the global ones and the temporary zoom", () => {
  const settings = ui({
    adBlockEnabled: false,
    darkenWebsites: false,
    sourceWebsiteAudioModes: { f: true },
    sourceWebsiteMobileModes: { f: true },
    sourceWebsiteAdBlockModes: { f: true },
    sourceWebsiteDarkModes: { f: true },
    sourceWebsiteZoomLevels: { f: 2 },
  });
  expect(effectiveSiteSettings(settings, "f", "dark", false, 1.1)).toEqual({
    adBlock: true,
    audio: true,
    mobile: true,
    dark: true,
    zoom: 2,
  });
  expect(effectiveSiteSettings(settings, "f", "dark", true, 1.1)).toEqual({
    adBlock: false,
    audio: false,
    mobile: false,
    dark: false,
    zoom: 1.1,
  });
});

test("toggles write the opposite of the source's present value, defaults included; sound starts off", () => {
  let settings = ui({ adBlockEnabled: false });
  expect(sourceChoices(settings, "f").audio).toBe(false);
  settings = toggledAudio(settings, "f");
  settings = toggledDark(settings, "f");
  settings = toggledAdBlock(settings, "f");
  expect(settings).toMatchObject({
    sourceWebsiteAudioModes: { f: true },
    sourceWebsiteDarkModes: { f: false },
    sourceWebsiteAdBlockModes: { f: true },
  });
  expect(sourceChoices(settings, "g")).toMatchObject({ audio: false, dark: true, adBlock: false });
});

test("a change is written only for a usable source id and only when it differs", () => {
  const settings = ui({ sourceWebsiteMobileModes: { f: true } });
  expect(setSourceFlag(settings, "sourceWebsiteMobileModes", "f", true)).toBe(settings);
  expect(setSourceFlag(settings, "sourceWebsiteMobileModes", "  ", true)).toBe(settings);
  expect(setSourceFlag(settings, "sourceWebsiteMobileModes", "x".repeat(201), true)).toBe(settings);
  expect(setSourceZoom(settings, "", 2)).toBe(settings);
  const odd = setSourceFlag(settings, "sourceWebsiteMobileModes", "__proto__", true);
  expect(Object.keys(odd.sourceWebsiteMobileModes)).toEqual(["f", "__proto__"]);
  expect(sourceChoices(odd, "__proto__").mobile).toBe(true);
  expect(sourceChoices(ui(), "constructor")).toMatchObject({ mobile: false, dark: true, zoom: 1 });
});

const DOWNLOADED: ContentBlockerStatus = {
  source: "downloaded",
  ruleCount: 123456,
  byteCount: 1000,
  updatedAt: "2026-12-01T10:00:00Z",
  filterNames: ["EasyList", "EasyPrivacy", "Fanboy"],
  blockedRequests: 4,
  updateRecommended: false,
};

test.each([
  [BUILTIN_CONTENT_BLOCKER_STATUS, "builtin"],
  [{ ...BUILTIN_CONTENT_BLOCKER_STATUS, updatedAt: "builtin" }, "builtin:builtin"],
  [DOWNLOADED, "downloaded:2026-12-01T10:00:00Z"],
])("the filter generation of %o is %s", (status, generation) => {
  expect(filterGenerationOf(status)).toBe(generation);
});

function blockerOver(host: FakeHost | null, locale: "ru" | "en" = "ru") {
  const toasts: string[] = [];
  const blocker = new ContentBlockerController({
    host: new HostClient(host, new SystemClock()),
    locale: () => locale,
    showToast: (text) => toasts.push(text),
  });
  return { blocker, toasts };
}

test("outside the application shell: the placeholder status, and the update refused", async () => {
  const client = new HostClient(null, new SystemClock());
  expect(await loadContentBlockerStatus(client)).toEqual(BUILTIN_CONTENT_BLOCKER_STATUS);
  await expect(requestFilterUpdate(client)).rejects.toThrow(FILTER_UPDATE_OUTSIDE);
  const { blocker } = blockerOver(null);
  await blocker.startUp();
  expect(blocker.get()).toMatchObject({ filterGeneration: "builtin", filterError: "" });
});

test("at start: the status, then the unforced update; a newer run drops the older one's answers", async () => {
  const host = new FakeHost();
  host.on("get_content_blocker_status", () => BUILTIN_CONTENT_BLOCKER_STATUS);
  let updates = 0;
  host.on("update_content_blocker_filters", (args) => {
    updates += 1;
    expect(args).toEqual({ force: false });
    return { ...DOWNLOADED, updatedAt: `2026-12-0${updates}T10:00:00Z` };
  });
  const { blocker } = blockerOver(host);
  const release = host.hold("update_content_blocker_filters");
  const first = blocker.startUp();
  await vi.waitFor(() => expect(host.callsOf("update_content_blocker_filters")).toHaveLength(1));
  const second = blocker.startUp();
  await vi.waitFor(() => expect(host.callsOf("update_content_blocker_filters")).toHaveLength(2));
  release();
  await Promise.all([first, second]);
  expect(blocker.get().filterGeneration).toBe("downloaded:2026-12-02T10:00:00Z");
});

test("a failed update at start keeps the status and shows the fallback in Russian in both interfaces", async () => {
  const host = new FakeHost();
  host.on("get_content_blocker_status", () => DOWNLOADED);
  host.failNext("update_content_blocker_filters", "Список фильтров слишком большой.");
  const { blocker } = blockerOver(host, "en");
  await blocker.startUp();
  expect(blocker.get()).toMatchObject({ status: DOWNLOADED, filterError: FILTER_UPDATE_FAILED });
});

test("the update button: ignored while updating, the notice on success, the error line on failure", async () => {
  const host = new FakeHost();
  host.on("update_content_blocker_filters", () => DOWNLOADED);
  const { blocker, toasts } = blockerOver(host);
  const release = host.hold("update_content_blocker_filters");
  blocker.updateFiltersNow();
  blocker.updateFiltersNow();
  expect(blocker.get().updating).toBe(true);
  release();
  await vi.waitFor(() => expect(blocker.get().updating).toBe(false));
  expect(host.callsOf("update_content_blocker_filters")).toEqual([
    { command: "update_content_blocker_filters", args: { force: true } },
  ]);
  expect(blocker.get()).toMatchObject({ status: DOWNLOADED, filterGeneration: "downloaded:2026-12-01T10:00:00Z" });
  expect(toasts).toEqual(["Фильтры рекламы обновлены"]);
  host.failNext("update_content_blocker_filters", "Не удалось записать списки фильтров: диск полон");
  blocker.updateFiltersNow();
  await vi.waitFor(() => expect(blocker.get().filterError).toBe("Не удалось записать списки фильтров: диск полон"));
  expect(blocker.get().status).toEqual(DOWNLOADED);
});

test("opening the settings replaces the status but keeps the generation the browser was built with", async () => {
  const host = new FakeHost();
  host.on("get_content_blocker_status", () => ({ ...DOWNLOADED, blockedRequests: 9 }));
  const { blocker } = blockerOver(host);
  blocker.refreshStatusForSettings();
  await vi.waitFor(() => expect(blocker.get().status.blockedRequests).toBe(9));
  expect(blocker.get().filterGeneration).toBe("builtin");
});
