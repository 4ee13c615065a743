// Screenshots of the data dialog in its states, light and dark, wide and narrow, from the
// development server (`npm run dev`) with Debian's chromium: `node scripts/dataScreenshots.mjs [DIR]`.
// The stand-in host's file commands answer slowly (the busy state) and, with `?fixture=errors`,
// refuse the backup folder (the error box).
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { openFixturePage } from "./fixturePage.mjs";

const out = process.argv[2] ?? "../build/screenshots";
const base = process.env.KAVRI_DEV_URL ?? "http://127.0.0.1:1420/";
mkdirSync(out, { recursive: true });

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
const shots = [];

async function shot(name, fixture, theme, width, height, locale, act) {
  const { tab, context } = await openFixturePage(browser, { base, query: `fixture=${fixture}`, theme, width, height, locale });
  // An empty library opens with the starter catalog over the window.
  if (fixture === "") {
    await tab.waitForSelector(".starter-dialog");
    await tab.click(".starter-dialog .dialog-close");
  }
  await tab.click(".menu-root >> nth=0");
  await tab.click(".menu-entry:has-text('Данные и хранение'), .menu-entry:has-text('Data and storage')");
  await tab.waitForSelector(".data-dialog");
  if (act) await act(tab);
  await tab.waitForTimeout(250);
  const file = join(out, `data-${name}-${theme}-${width}.png`);
  await tab.screenshot({ path: file });
  shots.push(file);
  await context.close();
}

for (const theme of ["light", "dark"]) {
  await shot("dialog", "many", theme, 1280, 800, "ru");
  await shot("dialog-narrow", "many", theme, 420, 800, "ru");
  await shot("dialog-en", "many", theme, 1280, 800, "en");
  await shot("busy", "many", theme, 1280, 800, "ru", async (tab) => {
    await tab.click(".backup-section .dialog-button >> nth=0");
  });
  await shot("error", "errors", theme, 1280, 800, "ru", async (tab) => {
    await tab.click(".auto-backup-section .dialog-button >> nth=1");
    await tab.waitForSelector(".data-dialog .error-box", { timeout: 5000 });
  });
  await shot("empty", "", theme, 1280, 800, "ru");
}
await browser.close();
console.log(shots.join("\n"));
