import { sectionLimits, setSectionHeight } from "./sectionHeights";
import { makeSnapshot } from "../library/testRecords";

describe("section heights", () => {
  const settings = makeSnapshot().ui;

  test("with a 620 px pane and the others at 128 and 92 the folders section stops at 298", () => {
    expect(sectionLimits(settings, "sidebarFoldersHeight", null)).toEqual({ min: 68, max: 298 });
    expect(setSectionHeight(settings, "sidebarFoldersHeight", 1000, 620).sidebarFoldersHeight).toBe(298);
  });

  test.each([
    ["clamped to the minimum", "sidebarFeedHeight", 10, 900, 88],
    ["clamped to the maximum", "sidebarLibraryHeight", 400, 2000, 180],
    ["rounded to a whole pixel", "sidebarFeedHeight", 130.6, 900, 131],
    ["a tiny pane still allows the minimum", "sidebarFoldersHeight", 200, 100, 68],
  ] as const)("%s", (_name, key, value, pane, expected) => {
    expect(setSectionHeight(settings, key, value, pane)[key]).toBe(expected);
  });
});
