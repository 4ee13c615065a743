// Screenshots of the settings dialog, each section in turn, light and dark, wide and narrow, and
// its states (the system font, a refused move, a filter update running and refused), from the
// development server (`npm run dev`) with Debian's chromium: `node scripts/settingsScreenshots.mjs [DIR]`.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { openFixturePage } from "./fixturePage.mjs";

const out = process.argv[2] ?? "../build/screenshots";
const base = process.env.KAVRI_DEV_URL ?? "http://127.0.0.1:1420/";
mkdirSync(out, { recursive: true });

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
const shots = [];
const SECTIONS = ["viewing", "feed", "site", "interface", "storage", "controls"];

async function opened(fixture, theme, width, height, locale) {
  const { tab, context } = await openFixturePage(browser, { base, query: `fixture=${fixture}`, theme, width, height, locale });
  await tab.click(".menu-bar > button.menu-title");
  await tab.waitForSelector(".settings-dialog");
  return { tab, context };
}

async function save(tab, name) {
  await tab.waitForTimeout(200);
  const file = join(out, `settings-${name}.png`);
  await tab.screenshot({ path: file });
  shots.push(file);
}

for (const theme of ["light", "dark"]) {
  for (const width of [1280, 520]) {
    const { tab, context } = await opened("many", theme, width, 800, "ru");
    for (const section of SECTIONS) {
      await tab.evaluate((id) => document.querySelector(`.settings-${id}`).scrollIntoView({ block: "start" }), section);
      await save(tab, `${section}-${theme}-${width}`);
    }
    await context.close();
  }
  {
    const { tab, context } = await opened("many", theme, 1280, 800, "en");
    await save(tab, `en-${theme}`);
    await context.close();
  }
  {
    const { tab, context } = await opened("errors", theme, 1280, 800, "ru");
    await tab.selectOption(".settings-font", "system");
    await tab.fill(".settings-font-name", "DejaVu Sans Mono");
    await tab.click(".content-filter-update");
    await tab.evaluate(() => document.querySelector(".settings-site").scrollIntoView({ block: "start" }));
    await save(tab, `updating-${theme}`);
    await tab.waitForSelector(".content-filter-error", { timeout: 5000 });
    await save(tab, `filter-error-${theme}`);
    await tab.click(".storage-change");
    await tab.click(".confirmation-dialog .dialog-button >> nth=0");
    await tab.waitForSelector(".storage-error", { timeout: 5000 });
    await tab.evaluate(() => document.querySelector(".settings-storage").scrollIntoView({ block: "start" }));
    await save(tab, `storage-error-${theme}`);
    await context.close();
  }
}
await browser.close();
console.log(shots.join("\n"));
