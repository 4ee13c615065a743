// The dark-mode script the article browser runs in every document while dark mode is on: Dark
// Reader (the pinned npm package's browser build, embedded as text and loaded only when a dark
// browser is opened) followed by the routine that switches it on with fixed settings, again at a
// few moments after the start, since pages keep adding styles while they load.

export const DARK_READER_SETTINGS = {
  mode: 1,
  brightness: 100,
  contrast: 95,
  grayscale: 0,
  sepia: 0,
  darkSchemeBackgroundColor: "#0f1416",
  darkSchemeTextColor: "#e8eeee",
  scrollbarColor: "auto",
  selectionColor: "auto",
  styleSystemControls: true,
} as const;

export const REINFORCE_DELAYS_MS = [120, 500, 1500, 3500] as const;

const APPLY_ROUTINE = `;(() => {
  if (typeof window.__kavriApplyDarkReader === "function") {
    window.__kavriApplyDarkReader();
    return;
  }
  const settings = ${JSON.stringify(DARK_READER_SETTINGS)};
  const applyOnce = () => {
    try {
      if (document.documentElement) document.documentElement.style.colorScheme = "dark";
      if (!window.__kavriDarkReaderFetchConfigured && typeof window.fetch === "function" &&
          typeof DarkReader.setFetchMethod === "function") {
        DarkReader.setFetchMethod(window.fetch.bind(window));
        window.__kavriDarkReaderFetchConfigured = true;
      }
    } catch (error) {
      console.warn("_kavri could not configure Dark Reader fetching", error);
    }
    try {
      DarkReader.enable(settings);
    } catch (error) {
      console.warn("_kavri could not apply Dark Reader", error);
    }
  };
  const reinforce = () => {
    applyOnce();
    for (const delay of ${JSON.stringify(REINFORCE_DELAYS_MS)}) setTimeout(applyOnce, delay);
  };
  window.__kavriApplyDarkReader = reinforce;
  reinforce();
  document.addEventListener("DOMContentLoaded", reinforce, { once: true });
  window.addEventListener("pageshow", reinforce);
})();`;

/**
 * The library's universal wrapper would register with a page's own module loader (RequireJS and
 * the like) instead of defining the global the routine calls; inside this function the loader's
 * names are shadowed, so the library always defines window.DarkReader.
 */
export function wrapLibrary(library: string): string {
  return `;(function (define, exports, module) {\n${library}\n}).call(window);`;
}

let library: Promise<string> | null = null;

function darkReaderText(): Promise<string> {
  // Kept once loaded; a failed load is tried again with the next dark browser.
  library ??= import("darkreader/darkreader.js?raw").then(
    (module: { default: string }) => module.default,
    (error: unknown) => {
      library = null;
      throw error;
    },
  );
  return library;
}

export async function buildDarkModeScript(): Promise<string> {
  return `${wrapLibrary(await darkReaderText())}\n${APPLY_ROUTINE}`;
}
