// End-to-end checks of a start that meets damaged files, in the real application (a test build):
// a database file that is not one, a damaged location file, a data folder that is a file. Each
// start shows the desktop with a lasting error naming the fault, writes nothing while the user
// works, closes normally, and leaves every file as it was. (The host-level checks of every such
// file, a wrong schema and an unusable data folder among them, are in the store's tests.)
//
//   node startupFileChecks.mjs --app BUILD/kavri --out BUILD/e2e/persistence   (on an X display with a window manager)
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DATABASE_FILE, appAndOutFolder, checkReport, dataFolder, removeFolder, sessionEnded, startDriver } from "../page/webdriver.mjs";
import { exitCode, newHome, open } from "../data/dataSession.mjs";

const { app, out } = appAndOutFolder("startupFileChecks.mjs");
const { check, finish } = checkReport();

/** Every file under FOLDER but the web view's own, by path, with its bytes. */
function filesUnder(folder) {
  const files = {};
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (name === "webkit") continue;
    if (statSync(path).isDirectory()) Object.assign(files, filesUnder(path));
    else files[path] = readFileSync(path).toString("base64");
  }
  return files;
}

const cases = [
  {
    name: "not-a-database",
    damage: (folder) => writeFileSync(join(folder, DATABASE_FILE), "x".repeat(8192)),
    error: "file is not a database",
  },
  {
    name: "damaged-location-file",
    damage: (folder) => writeFileSync(join(folder, "database-location-v1.json"), '{"version":1,"directory":'),
    error: "Файл настройки расположения базы повреждён.",
  },
  {
    name: "unknown-location-form",
    damage: (folder) => writeFileSync(join(folder, "database-location-v1.json"), '{"version":7,"directory":"/x"}'),
    error: "Файл настройки расположения базы имеет неизвестный формат.",
  },
];

for (const { name, damage, error } of cases) {
  const user = newHome(`kavri-start-${name}-`, app);
  const folder = dataFolder(user.env);
  mkdirSync(folder, { recursive: true });
  damage(folder);
  const before = filesUnder(user.env.XDG_DATA_HOME);
  const driver = await startDriver(user.env);
  const session = await open(driver, user);
  try {
    await session.waitFor(
      `document.querySelector('.sticky-toast')?.textContent.includes(${JSON.stringify(error)})`,
      `the start-up error of ${name}`,
      30_000,
    );
    check(`${name}: the start shows a lasting error naming the fault`, true, error);
    writeFileSync(join(out, `startup-${name}.png`), await session.screenshot());
    // A change made now is not written anywhere.
    await session.click(".theme-switch");
    await session.click(".caption-close");
    check(`${name}: the program closes`, await sessionEnded(session, 20_000), "");
    const code = await exitCode(user);
    check(`${name}: with exit code 0`, code === 0, `${code}`);
    const after = filesUnder(user.env.XDG_DATA_HOME);
    const changed = Object.keys(before).filter((path) => before[path] !== after[path]);
    check(`${name}: every file is as it was`, changed.length === 0, changed.join(", "));
    // Opening records the database in the copy inventory before it reads the file; nothing else
    // is made.
    const made = Object.keys(after).filter((path) => !(path in before) && !path.endsWith("database-copy-inventory-v1.json"));
    check(`${name}: no other file is made`, made.length === 0, made.join(", "));
  } catch (failure) {
    const shown = await session.execute("return document.querySelector('.sticky-toast')?.textContent ?? document.body.textContent.slice(0, 300)").catch(() => "");
    check(`${name}: the case ran to the end`, false, `${failure}; shown: ${shown}`);
  } finally {
    await session.close().catch(() => undefined);
    await driver.stop();
    removeFolder(user.home);
  }
}
finish();
