import { overlayStack } from "./overlayStack";
import type { OpenLayers, OverlayStack } from "./overlayStack";

describe("the layers over the window", () => {
  test.each<[string, OpenLayers, OverlayStack]>([
    ["nothing open", {}, { trapped: "", dialogOpen: false, overlayOpen: false }],
    [
      "the confirmation over every other dialog",
      { confirmation: true, "external-link": true, settings: true, data: true },
      { trapped: "confirmation", dialogOpen: true, overlayOpen: true },
    ],
    [
      "the external-link question traps but leaves the pausing to Site mode",
      { "external-link": true },
      { trapped: "external-link", dialogOpen: false, overlayOpen: false },
    ],
    [
      "the folder manager over help, settings and the catalog",
      { "folder-manager": true, help: true, settings: true, starter: true },
      { trapped: "folder-manager", dialogOpen: true, overlayOpen: true },
    ],
    ["help over settings", { help: true, settings: true }, { trapped: "help", dialogOpen: true, overlayOpen: true }],
    [
      "the catalog over the add-source dialog",
      { starter: true, "add-source": true },
      { trapped: "starter", dialogOpen: true, overlayOpen: true },
    ],
    [
      "the add-source dialog over the data dialog",
      { "add-source": true, data: true },
      { trapped: "add-source", dialogOpen: true, overlayOpen: true },
    ],
    [
      "the closing overlay, the picker and the calendar pause the page without a trap",
      { closing: true, picker: true, "date-popover": true },
      { trapped: "", dialogOpen: true, overlayOpen: true },
    ],
    ["the calendar alone", { "date-popover": true }, { trapped: "", dialogOpen: true, overlayOpen: true }],
    [
      "a menu over Site mode's toolbar only hides the browser",
      { "site-menu": true },
      { trapped: "", dialogOpen: false, overlayOpen: true },
    ],
  ])("%s", (_name, open, expected) => {
    expect(overlayStack(open)).toEqual(expected);
  });
});
