import { TypicalSizes } from "./typicalSizes";

describe("the size a row not yet measured is placed at", () => {
  test.each([
    ["nothing measured yet", [], undefined],
    ["the one size measured", [117], 117],
    ["the size most rows had", [117, 98, 117, 98, 117], 117],
    ["the latest of two sizes as common", [98, 117, 117, 98], 98],
    ["a hidden row's nothing is not a size", [117, 0, 0, 0], 117],
    ["only the latest rows count", [...Array<number>(4).fill(98), ...Array<number>(3).fill(117)], 117],
  ])("%s", (_name, measured, expected) => {
    const sizes = new TypicalSizes(4);
    for (const size of measured) sizes.add("comfortable article", size);
    expect(sizes.typical("comfortable article")).toBe(expected);
  });

  test("each kind of row keeps its own sizes", () => {
    const sizes = new TypicalSizes();
    sizes.add("comfortable article", 117);
    sizes.add("comfortable divider", 28);
    sizes.add("compact article", 76);
    expect([
      sizes.typical("comfortable article"),
      sizes.typical("comfortable divider"),
      sizes.typical("compact article"),
    ]).toEqual([117, 28, 76]);
    expect(sizes.typical("ultra article")).toBeUndefined();
  });
});
