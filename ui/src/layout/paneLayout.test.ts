import { defaultUiSettings } from "../library/uiSettings";
import {
  fitPanesToWidth,
  resetPanelSizes,
  resizePaneBoundary,
  rootSizeVariables,
  stepTextScale,
  workspaceSizeVariables,
} from "./paneLayout";

const settings = defaultUiSettings("ru");
const widths = (sourcesPaneWidth: number, articlesPaneWidth: number) => ({ ...settings, sourcesPaneWidth, articlesPaneWidth });

describe("fitPanesToWidth", () => {
  test.each([
    ["900 px with 520 and 720", widths(520, 720), 900, [256, 300]],
    ["wide enough keeps both", widths(235, 430), 1380, [235, 430]],
    ["list gives first", widths(300, 600), 1200, [300, 556]],
    ["both at their minimum", widths(400, 500), 500, [180, 300]],
    ["out-of-range widths are clamped first", widths(100, 900), 2000, [180, 720]],
  ])("%s", (_name, input, width, [sources, list]) => {
    const fitted = fitPanesToWidth(input, width);
    expect([fitted.sourcesPaneWidth, fitted.articlesPaneWidth]).toEqual([sources, list]);
  });

  test("an unchanged fit answers the same settings object", () => {
    expect(fitPanesToWidth(settings, 1380)).toBe(settings);
  });
});

describe("resizePaneBoundary", () => {
  test.each([
    ["first splitter far right stops at 365 / 300", "sources", 1000, 1380, [365, 300]],
    ["first splitter far left stops at 180", "sources", -1000, 1380, [180, 485]],
    ["second splitter bounded by the reader's 320 px", "articles", 1000, 1200, [235, 621]],
    ["second splitter not below 300", "articles", -1000, 1200, [235, 300]],
    ["fractional moves are stored whole", "articles", 10.4, 1380, [235, 440]],
  ] as const)("%s", (_name, boundary, delta, workspace, [sources, list]) => {
    const moved = resizePaneBoundary(settings, boundary, delta, workspace);
    expect([moved.sourcesPaneWidth, moved.articlesPaneWidth]).toEqual([sources, list]);
  });
});

test("reset restores widths and heights, then fits", () => {
  const reset = resetPanelSizes({ ...widths(500, 700), sidebarFeedHeight: 200 }, 900);
  expect([
    reset.sourcesPaneWidth,
    reset.articlesPaneWidth,
    reset.sidebarFeedHeight,
    reset.sidebarLibraryHeight,
    reset.sidebarFoldersHeight,
  ]).toEqual([235, 321, 128, 92, 150]);
});

test.each([
  [1, -1, 0.9],
  [1, 1, 1.1],
  [1.4, 1, 1.4],
  [0.8, -1, 0.8],
  [1.2, -1, 1.1],
] as const)("text scale %d stepped %d is %d", (scale, direction, expected) => {
  expect(stepTextScale(scale, direction)).toBe(expected);
});

test("size variables are pixels with one decimal and their minimums", () => {
  expect(rootSizeVariables(0.8)["--ui-control-text-size"]).toBe("12.0px");
  expect(rootSizeVariables(1.3)["--ui-heading-text-size"]).toBe("26.0px");
  const workspace = workspaceSizeVariables({ ...settings, textScale: 1.1 });
  expect(workspace["--sources-text-size"]).toBe("15.4px");
  expect(workspace["--reader-title-min"]).toBe("26.4px");
  expect(workspace["--sources-pane-width"]).toBe("235px");
});
