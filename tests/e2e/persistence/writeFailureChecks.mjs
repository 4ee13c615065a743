// End-to-end checks of changes the store cannot write, in the real application (a test build):
// the library's disk full, that disk made read-only, and the chosen database folder removed while
// the program runs. Each time a change (the theme) must raise a lasting notice naming what failed
// and where, the close must ask instead of exiting quietly, and, once the disk is usable again,
// closing must write the kept change. The disk is a small tmpfs mounted here (this runs as root).
//
//   node writeFailureChecks.mjs --app BUILD/kavri --out BUILD/e2e/persistence   (on an X display with a window manager)
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DATABASE_FILE, appAndOutFolder, checkReport, databaseOf, removeFolder, sessionEnded, startDriver } from "../page/webdriver.mjs";
import { exitCode, newHome, open, query, waitUntil } from "../data/dataSession.mjs";

const { app, out } = appAndOutFolder("writeFailureChecks.mjs");
const { check, finish } = checkReport();

const NOTICE = "Изменения не сохранены";
const QUESTION = "ИЗМЕНЕНИЯ НЕ СОХРАНЕНЫ";

function mountSmallDisk(folder) {
  mkdirSync(folder, { recursive: true });
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=2m,mode=0700", "tmpfs", folder]);
}

function unmount(folder) {
  spawnSync("umount", ["-R", "-l", folder]);
}

/** Fills the disk under FOLDER to its last block. */
function fillDisk(folder) {
  spawnSync("dd", ["if=/dev/zero", `of=${join(folder, "filler")}`, "bs=64k"], { stdio: "ignore" });
}

/**
 * A reader of DATABASE that holds one read transaction open until it is let go of. On a full disk
 * whether the store's next open finds the library's shared-memory file, and whether its write must
 * grow the write-ahead log, would otherwise depend on which connection of the program closed last
 * before the disk was filled: with a reader holding both, every write on the full disk fails for
 * want of room (and the checks' own reads find the shared memory), as on a disk that is full.
 */
async function holdReader(database) {
  const reader = spawn("sqlite3", [database], { stdio: ["pipe", "pipe", "inherit"] });
  const started = new Promise((resolve, reject) => {
    reader.stdout.once("data", resolve);
    reader.once("error", reject);
    reader.once("exit", (code) => reject(new Error(`the reader of ${database} ended (${code})`)));
  });
  reader.stdin.write("BEGIN; SELECT count(*) FROM settings;\n");
  await started;
  return () => {
    reader.stdin.end("ROLLBACK;\n");
    reader.kill();
  };
}

const storedTheme = (env) => query(env, "SELECT value FROM settings WHERE key = 'theme'")[0]?.value;

async function pageTheme(session) {
  return session.execute("return document.documentElement.getAttribute('data-theme')");
}

async function noticeText(session) {
  return session.execute("return document.querySelector('.sticky-toast')?.textContent ?? ''");
}

async function waitForNotice(session) {
  await session.waitFor(`document.querySelector('.sticky-toast')?.textContent.includes(${JSON.stringify(NOTICE)})`, "the notice of the failed write", 20_000);
  return noticeText(session);
}

/** Clicks the close button and waits for the question about the unsaved changes. */
async function closeAndExpectQuestion(session) {
  await session.click(".caption-close");
  await session.waitFor(`document.querySelector("[role='alertdialog']")?.textContent.includes(${JSON.stringify(QUESTION)})`, "the question about unsaved changes", 20_000);
  return session.execute("return document.querySelector(\"[role='alertdialog']\").textContent");
}

async function answerQuestion(session, label) {
  await session.execute(
    `[...document.querySelectorAll("[role='alertdialog'] button")].find((b) => b.textContent === ${JSON.stringify(label)}).click()`,
  );
}

/**
 * Runs one case: a home of its own whose data folder lies on a small disk, the program started on
 * it and its first settings written, then STEPS (user, disk, session); torn down whatever happens.
 */
async function withProgramOnSmallDisk(name, steps) {
  const user = newHome(`kavri-write-${name}-`, app);
  const disk = join(user.home, "disk");
  mountSmallDisk(disk);
  user.env = { ...user.env, XDG_DATA_HOME: join(disk, "data") };
  mkdirSync(user.env.XDG_DATA_HOME, { recursive: true });
  const driver = await startDriver(user.env);
  const session = await open(driver, user);
  try {
    await waitUntil(() => storedTheme(user.env), "the first write of the settings", 20_000);
    await steps(user, disk, session);
    const code = await exitCode(user);
    check(`${name}: the program exits with code 0`, code === 0, `${code}`);
  } catch (error) {
    check(`${name}: the case ran to the end`, false, `${error}\n${error?.stack ?? ""}`);
  } finally {
    await session.close().catch(() => undefined);
    await driver.stop();
    unmount(disk);
    removeFolder(user.home);
  }
}

/**
 * One case on the library's own disk: BREAK makes writes fail, MEND makes them possible again; the
 * kept change must reach the database with the close that follows.
 */
function diskCase(name, { cause, breakDisk, mendDisk, heldReader = false }) {
  return withProgramOnSmallDisk(name, async (user, disk, session) => {
    const database = databaseOf(user.env);
    const before = await pageTheme(session);
    const letGo = heldReader ? await holdReader(database) : () => undefined;
    try {
      await brokenDiskSteps(name, { cause, breakDisk, mendDisk }, user, disk, session, database, before);
    } finally {
      letGo();
    }
  });
}

async function brokenDiskSteps(name, { cause, breakDisk, mendDisk }, user, disk, session, database, before) {
  breakDisk(disk);
  await session.click(".theme-switch");
  const changed = await pageTheme(session);
  const notice = await waitForNotice(session);
  check(`${name}: a lasting notice says the change was not saved`, notice.includes(NOTICE), notice);
  check(`${name}: the notice names the database file and the store's reason`, notice.includes(database) && cause.test(notice), notice);
  writeFileSync(join(out, `write-failure-${name}.png`), await session.screenshot());
  check(`${name}: the database still holds the earlier theme`, storedTheme(user.env) === before, `${storedTheme(user.env)}`);

  const question = await closeAndExpectQuestion(session);
  check(`${name}: the close asks instead of exiting`, question.includes("будут потеряны") && cause.test(question), question);
  writeFileSync(join(out, `write-failure-${name}-close.png`), await session.screenshot());
  await answerQuestion(session, "ОТМЕНА");
  check(`${name}: keeping the window keeps the program running`, !existsSync(`${user.record}.exit`) && (await session.execute("return 1")) === 1, "");
  check(`${name}: the notice stays after the question`, (await noticeText(session)).includes(NOTICE), "");

  mendDisk(disk);
  await session.click(".caption-close");
  check(`${name}: with the disk usable again the close goes through`, await sessionEnded(session, 20_000), "");
  check(`${name}: the change kept through the failure is in the database`, storedTheme(user.env) === changed, `${storedTheme(user.env)} (want ${changed})`);
}

// The database moved into a folder of the user's choice, which then disappears: nothing can be
// saved any more, and closing without the change is the user's decision, not a silent one. A
// chosen folder may not lie on a memory disk: it is a folder of the home.
function removedFolderCase() {
  const name = "removed-folder";
  return withProgramOnSmallDisk(name, async (user, disk, session) => {
    const chosen = join(user.home, "chosen");
    mkdirSync(chosen);
    const moved = await session.command("relocate_database", { directory: chosen });
    check(`${name}: the database moved into the chosen folder`, existsSync(join(chosen, DATABASE_FILE)), JSON.stringify(moved));
    // The old document stays until the reload replaces it: its desktop is not the one waited for.
    await session.execute("window.__beforeReload = true; location.reload()");
    await session.waitFor("!window.__beforeReload && document.querySelector('main.desktop')", "the desktop after the reload", 60_000);
    rmSync(chosen, { recursive: true, force: true });
    // The starter catalog opens once the reloaded page's load has ended, which may be after its
    // desktop shows (the move may have copied the library before the catalog's closing was
    // written): it is closed whenever it comes, until nothing lies over the theme switch.
    const over = `(() => {
      document.querySelector('.starter-dialog .dialog-close')?.click();
      const box = document.querySelector('.theme-switch')?.getBoundingClientRect();
      const top = box && document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return top?.closest('.theme-switch') ? '' : (top?.outerHTML.slice(0, 200) ?? 'no theme switch');
    })()`;
    // The catalog may still open between that wait and the click, which WebDriver then refuses as
    // intercepted without clicking anything: the wait and the click go again, within the same time.
    const until = Date.now() + 20_000;
    for (;;) {
      try {
        await session.waitFor(`${over} === ''`, "the theme switch in view after the reload", Math.max(until - Date.now(), 1));
      } catch (error) {
        throw new Error(`${error.message}; over it: ${await session.execute(`return ${over}`)}`);
      }
      try {
        await session.click(".theme-switch");
        break;
      } catch (error) {
        if (!String(error.message).includes("element click intercepted") || Date.now() > until) throw error;
      }
    }
    const notice = await waitForNotice(session);
    check(`${name}: a lasting notice says the change was not saved, and why`, notice.includes("папка локальной базы недоступна"), notice);
    writeFileSync(join(out, `write-failure-${name}.png`), await session.screenshot());
    const question = await closeAndExpectQuestion(session);
    check(`${name}: the close asks instead of exiting`, question.includes("папка локальной базы недоступна"), question);
    // The program may end before the click's answer comes back.
    await answerQuestion(session, "ЗАКРЫТЬ БЕЗ СОХРАНЕНИЯ").catch(() => undefined);
    check(`${name}: closing without the change ends the program`, await sessionEnded(session, 20_000), "");
  });
}

await diskCase("full-disk", {
  heldReader: true,
  cause: /database or disk is full|No space left on device/,
  breakDisk: fillDisk,
  mendDisk: (disk) => rmSync(join(disk, "filler")),
});
// The web processes keep their own files open for writing on the same disk, so the disk itself
// cannot be remounted read-only under them: the database folder is, through a read-only bind.
const databaseFolder = (disk) => join(disk, "data", "ru.kavri.app");
await diskCase("read-only-folder", {
  cause: /readonly|read-only|unable to open database|Read-only file system/i,
  breakDisk: (disk) => {
    execFileSync("mount", ["--bind", databaseFolder(disk), databaseFolder(disk)]);
    execFileSync("mount", ["-o", "remount,bind,ro", databaseFolder(disk)]);
  },
  mendDisk: (disk) => execFileSync("umount", [databaseFolder(disk)]),
});
await removedFolderCase();
finish();
