// Screenshots of Site mode from the development server (`npm run dev`) with Debian's chromium:
// the stage while loading, paused behind a dialog and failed, the toolbar in normal and safe
// mode, and the external-link question, light and dark, wide and narrow:
// `node scripts/siteScreenshots.mjs [DIR]`. The stand-in host's `?site=` fixtures hold or fail the
// article browser's commands; its page is not drawn here (the host lays it over the stage).
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { openFixturePage } from "./fixturePage.mjs";

const out = process.argv[2] ?? "../build/screenshots/site";
const base = process.env.KAVRI_DEV_URL ?? "http://127.0.0.1:1420/";
mkdirSync(out, { recursive: true });

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
const shots = [];

async function shot(name, site, theme, width, act) {
  const { tab, context } = await openFixturePage(browser, { base, query: `fixture=many&site=${site}`, theme, width });
  await tab.click(".article-card >> nth=1");
  await tab.click(".reader-mode-tabs [role=tab] >> nth=2");
  await tab.waitForSelector(".embedded-browser-toolbar");
  if (act) await act(tab);
  await tab.waitForTimeout(300);
  const file = join(out, `site-${name}-${theme}-${width}.png`);
  await tab.screenshot({ path: file });
  shots.push(file);
  await context.close();
}

for (const theme of ["light", "dark"]) {
  for (const width of [1280, 560]) {
    await shot("loading", "loading", theme, width, (tab) => tab.waitForSelector(".embedded-browser-message"));
    await shot("error", "error", theme, width, (tab) => tab.waitForSelector(".embedded-browser-message.error"));
    await shot("paused", "", theme, width, async (tab) => {
      await tab.click(".menu-title >> text=Справка");
      await tab.click(".menu-entry >> nth=0");
      await tab.waitForSelector(".embedded-browser-message-paused");
    });
    await shot("toolbar", "", theme, width);
    await shot("external-link", "external", theme, width, (tab) => tab.waitForSelector(".external-link-dialog"));
    await shot("safe-mode", "external", theme, width, async (tab) => {
      await tab.waitForSelector(".external-link-dialog");
      await tab.click(".external-link-dialog .dialog-button >> nth=1");
      await tab.waitForSelector(".embedded-browser-temporary-controls");
    });
  }
}
await browser.close();
console.log(shots.join("\n"));
