// Screenshots of the reading panes in their states, light and dark, wide and narrow, from the
// development server (`npm run dev`) with Debian's chromium: `node scripts/screenshots.mjs [DIR]`.
// The stand-in host's fixtures give the libraries (empty, many articles, refresh errors).
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";

const out = process.argv[2] ?? "../build/screenshots";
const base = process.env.KAVRI_DEV_URL ?? "http://127.0.0.1:1420/";
mkdirSync(out, { recursive: true });

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });

async function page(fixture, theme, width, height) {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme: theme });
  const tab = await context.newPage();
  await tab.addInitScript((wanted) => {
    localStorage.setItem(
      "kavri:v3:visual-bootstrap",
      JSON.stringify({ theme: wanted, locale: "ru", scheme: wanted === "dark" ? "dark-terminal" : "light-classic" }),
    );
  }, theme);
  await tab.goto(`${base}?fixture=${fixture}`);
  await tab.waitForSelector(".workspace");
  await tab.waitForTimeout(300);
  // The starter catalog opens by itself over an empty library; the other states close it first.
  if (fixture === "" && (await tab.$(".starter-dialog"))) await tab.click(".starter-dialog .dialog-close");
  return { tab, context };
}

const shots = [];
// KAVRI_SHOTS=NAME takes only the shots whose names start with NAME.
const only = process.env.KAVRI_SHOTS ?? "";
async function shot(name, fixture, theme, width, height, act) {
  if (!name.startsWith(only)) return;
  const { tab, context } = await page(fixture, theme, width, height);
  if (act) await act(tab);
  await tab.waitForTimeout(250);
  const file = join(out, `${name}-${theme}-${width}.png`);
  await tab.screenshot({ path: file });
  shots.push(file);
  await context.close();
}

for (const theme of ["light", "dark"]) {
  await shot("empty", "", theme, 1280, 800);
  await shot("many", "many", theme, 1280, 800, async (tab) => {
    await tab.click(".article-card >> nth=1");
  });
  await shot("errors", "errors", theme, 1280, 800);
  await shot("add-source", "", theme, 1280, 800, async (tab) => {
    await tab.click(".toolbar-button.primary");
    await tab.fill("#add-source-address", "https://nofeed.example/");
    await tab.click(".add-source-dialog button[type=submit]");
  });
  await shot("source-menu", "many", theme, 1280, 800, async (tab) => {
    await tab.click(".feed-row >> nth=0", { button: "right" });
  });
  await shot("date-filter", "many", theme, 1280, 800, async (tab) => {
    await tab.fill(".search-input", "квантовый");
    await tab.click(".date-filter-button");
  });
  await shot("nothing-found", "many", theme, 1280, 800, async (tab) => {
    await tab.fill(".search-input", "нет такого слова");
  });
  await shot("narrow-list", "many", theme, 700, 800);
  await shot("narrow-sources", "many", theme, 700, 800, async (tab) => {
    await tab.click(".section-tab >> nth=0");
  });
  await shot("compact", "many", theme, 1100, 700, async (tab) => {
    await tab.click(".density-button >> nth=1");
  });
  const catalog = async (tab) => {
    await tab.click(".menu-root:nth-child(1) .menu-title");
    await tab.click(".menu-entry >> nth=1");
    await tab.click(".starter-category >> nth=3");
    await tab.click(".starter-entry >> nth=0");
    await tab.click(".starter-entry >> nth=2");
  };
  const folderManager = async (tab) => {
    await tab.click(".menu-root:nth-child(3) .menu-title");
    await tab.click(".menu-entry >> text=Управление папками");
    await tab.click(".folder-manager-entry >> nth=1");
    await tab.click(".folder-manager-feed >> nth=0");
  };
  const help = async (tab) => {
    await tab.click(".menu-title >> text=Справка");
    await tab.click(".menu-entry >> nth=0");
  };
  const editMenu = async (tab) => {
    await tab.fill(".search-input", "квантовый");
    await tab.dblclick(".search-input");
    await tab.click(".search-input", { button: "right" });
  };
  const readerMenu = async (tab) => {
    await tab.click(".article-card >> nth=1");
    await tab.click(".reader-scroll .reader-title", { button: "right" });
  };
  const openReset = async (tab) => {
    await tab.click(".menu-root:nth-child(1) .menu-title");
    await tab.click(".menu-entry >> text=Данные и хранение");
    await tab.click(".reset-section .dialog-button");
  };
  const typedReset = async (tab) => {
    await openReset(tab);
    await tab.waitForSelector(".reset-scope");
    await tab.click(".reset-scope summary");
    await tab.fill(".reset-confirm-field input", "_kavri");
  };
  for (const width of [1280, 520]) {
    await shot("reset-loading", "many", theme, width, 800, openReset);
    await shot("reset-typed", "many", theme, width, 800, typedReset);
    await shot("reset-failed", "errors", theme, width, 800, async (tab) => {
      await openReset(tab);
      await tab.waitForSelector(".reset-error");
    });
    await shot("catalog", "", theme, width, 800, catalog);
    await shot("folder-manager", "many", theme, width, 800, folderManager);
    await shot("help", "many", theme, width, 800, help);
    await shot("edit-menu", "many", theme, width, 800, editMenu);
    await shot("reader-menu", "many", theme, width, 800, readerMenu);
  }
}
await browser.close();
console.log(shots.join("\n"));
