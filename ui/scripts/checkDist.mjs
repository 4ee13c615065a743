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
// The tags of a TrueType file's tables (its table directory).
function tableTags(font) {
  const count = font.readUInt16BE(4);
  return Array.from({ length: count }, (_, i) => font.subarray(12 + 16 * i, 16 + 16 * i).toString("latin1"));
}
const fontTables = new Map();
for (const name of wantedFonts.filter((font) => font.endsWith(".ttf"))) {
  const font = readFileSync(join(dist, "fonts", name));
  if (font.subarray(0, 4).toString("hex") !== "00010000") problems.push(`${name} is not a TrueType file`);
  else fontTables.set(name, tableTags(font));
}
// A face declared for a range of weights must be a variable font (with an fvar table): a static
// face declared so is used as it is for bold text, which the browser then never synthesises.
const stylesheet = styles.length === 1 ? readFileSync(join(dist, "assets", styles[0]), "utf8") : "";
for (const face of stylesheet.match(/@font-face\s*{[^}]*}/g) ?? []) {
  const file = /url\(\s*["']?\/fonts\/([^"')]+)/.exec(face)?.[1];
  const weight = /font-weight\s*:\s*([^;}]+)/.exec(face)?.[1].trim() ?? "";
  const tables = file ? fontTables.get(file) : undefined;
  if (!tables) continue;
  if (!tables.includes("fvar") && !/^(\d+|normal|bold)$/.test(weight)) {
    problems.push(`${file} is a static face but is declared for the weights ${weight}`);
  }
}
if (problems.length > 0) {
  console.error(`desktop-dist: ${problems.join("; ")}`);
  process.exit(1);
}
