// The reading side with the sources pane's menus and add-source dialog over one library, for the
// tests of sources/: toasts, undos and questions recorded, the fetch refused unless a test says
// otherwise, fixed ids and a fixed now.
import { makeReadingController, recordedFeedback } from "../articles/testReadingController";
import { LibraryStore } from "../library/libraryStore";
import type { Snapshot } from "../library/records";
import { SourceMenus } from "./sourceMenus";
import { AddSourceController } from "./addSourceController";
import { FakeClock } from "../clock/fakeClock";

export const NOW = new Date("2026-05-20T12:00:00Z");

export function setUpSources(initial: Snapshot) {
  const store = new LibraryStore(initial);
  const clock = new FakeClock(NOW);
  const { toasts, undos, questions, fetchFeed, feedback, confirmations, refuse } = recordedFeedback();
  const { reading, tokens } = makeReadingController(store, { fetchFeed, toasts: feedback, confirmations, clock });
  let ids = 0;
  const newId = () => `id-${(ids += 1)}`;
  const menus = new SourceMenus({ store, reading, toasts: feedback, confirmations, tokens, clock, newId });
  const addSource = new AddSourceController({
    store,
    reading,
    fetchFeed,
    toasts: feedback,
    closeMenus: () => menus.closeMenus(),
    clock,
    newId,
  });
  return { reading, menus, addSource, store, toasts, undos, questions, fetchFeed, tokens, refuse };
}
