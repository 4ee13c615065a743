// Checks the layout of desktop-dist/ that the host embeds: the page, one script bundle and one
// stylesheet under /assets/, on-demand scripts named <name>-<hash>.js, the fonts and their
// licence texts, the style-nonce placeholder, and no inline script.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dist = new URL("../../desktop-dist/", import.meta.url).pathname;
const problems = [];
const page = readFileSync(join(dist, "index.html"), "utf8");
const assets = readdirSync(join(dist, "assets"));
const fonts = readdirSync(join(dist, "fonts")).sort();

const scripts = assets.filter((name) => /^index-[\w-]+\.js$/.test(name));
const styles = assets.filter((name) => name.endsWith(".css"));
if (scripts.length !== 1) problems.push(`expected one page script, found ${scripts.join(", ") || "none"}`);
if (styles.length !== 1 || !/^index-[\w-]+\.css$/.test(styles[0] ?? ""))
  problems.push(`expected one stylesheet index-<hash>.css, found ${styles.join(", ")}`);
for (const name of assets) if (!/^[\w.-]+-[\w-]{6,}\.(js|css)$/.test(name)) problems.push(`unexpected asset ${name}`);
if (!page.includes(`src="/assets/${scripts[0]}"`)) problems.push("the page does not load its script from /assets/");
if (!page.includes(`href="/assets/${styles[0]}"`)) problems.push("the page does not load its stylesheet from /assets/");
if (!page.includes('<style nonce="__KAVRI_STYLE_NONCE__">')) problems.push("the boot style lost its nonce placeholder");
if (/<script(?![^>]*\bsrc=)[^>]*>/.test(page)) problems.push("the page has an inline script");
const wantedFonts = [
  "IBMPlexMono-Regular.ttf",
  "JetBrainsMono-Variable.ttf",
  "OFL-IBMPlexMono.txt",
  "OFL-JetBrainsMono.txt",
  "OFL-PTMono.txt",
  "PTMono-Regular.ttf",
];
if (fonts.join() !== wantedFonts.join()) problems.push(`fonts folder holds ${fonts.join(", ")}`);
for (const name of wantedFonts.filter((font) => font.endsWith(".ttf"))) {
  const head = readFileSync(join(dist, "fonts", name))
    .subarray(0, 4)
    .toString("hex");
  if (head !== "00010000") problems.push(`${name} is not a TrueType file`);
}
if (problems.length > 0) {
  console.error(`desktop-dist: ${problems.join("; ")}`);
  process.exit(1);
}
