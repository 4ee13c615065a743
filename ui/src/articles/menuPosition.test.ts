import { folderMenuPosition, sourceMenuPosition } from "./menuPosition";

test.each([
  ["inside", { x: 100, y: 100 }, { x: 100, y: 100 }, { x: 100, y: 100 }],
  ["past the right and bottom edges", { x: 990, y: 700 }, { x: 692, y: 200 }, { x: 734, y: 588 }],
  ["before the left and top edges", { x: -40, y: 2 }, { x: 8, y: 8 }, { x: 8, y: 8 }],
])("menu positions %s", (_name, point, source, folder) => {
  expect(sourceMenuPosition(point, 1000, 768)).toEqual(source);
  expect(folderMenuPosition(point, 1000, 768)).toEqual(folder);
});
