import { LibraryStore } from "./libraryStore";
import { makeArticle, makeSnapshot } from "./testRecords";
import type { Snapshot } from "./records";

const adding = (id: string) => (state: Snapshot) => ({ ...state, articles: [makeArticle(id, "f"), ...state.articles] });

test("an undrawn change is heard by the services at once and drawn with the next drawn change or draw()", () => {
  const store = new LibraryStore(makeSnapshot());
  const heard: number[] = [];
  const drawn: number[] = [];
  store.subscribe(() => heard.push(store.get().articles.length));
  store.subscribeDrawn(() => drawn.push(store.drawn().articles.length));

  store.updateUndrawn(adding("a"));
  store.updateUndrawn(adding("b"));
  expect(heard).toEqual([1, 2]);
  expect(drawn).toEqual([]);
  expect(store.drawn().articles).toHaveLength(0);
  // A change of the user's draws everything before it too.
  store.update(adding("c"));
  expect(drawn).toEqual([3]);
  expect(store.drawn()).toBe(store.get());

  store.updateUndrawn(adding("d"));
  store.draw();
  store.draw();
  // A change that changes nothing, drawn or not, is heard by no one.
  store.update((state) => state);
  store.updateUndrawn((state) => state);
  expect(heard).toEqual([1, 2, 3, 4]);
  expect(drawn).toEqual([3, 4]);
});
