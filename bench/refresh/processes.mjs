// The processes of the program under test, read from /proc: every descendant of this benchmark
// but the driver and the fixture server, with its CPU time and proportional set size. The web
// process is the page's; the program itself and WebKit's network process are the host's.
import { readFileSync, readdirSync } from "node:fs";

const TICKS_PER_SECOND = 100;

function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    const close = text.lastIndexOf(")");
    const name = text.slice(text.indexOf("(") + 1, close);
    const fields = text.slice(close + 2).split(" ");
    return { pid, name, ppid: Number(fields[1]), cpuSeconds: (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND };
  } catch {
    return null;
  }
}

/**
 * A process's proportional set size and the anonymous part of it, in MB. The rest is mostly the
 * libraries' pages, whose share shrinks as other processes map the same files (another WebKit
 * program on the machine): the anonymous part is what the program itself holds.
 */
function memoryOf(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const mb = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0) / 1024;
    return { pssMb: mb("Pss"), anonMb: mb("Pss_Anon") };
  } catch {
    return { pssMb: 0, anonMb: 0 };
  }
}

/** The program's processes now, each with its kind ("page" or "host"), CPU seconds, PSS and its anonymous part. */
export function programProcesses(excluded) {
  const all = readdirSync("/proc").filter((entry) => /^\d+$/.test(entry)).map(Number).map(stat).filter(Boolean);
  const children = new Map();
  for (const process of all) children.set(process.ppid, [...(children.get(process.ppid) ?? []), process]);
  const found = [];
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      if (excluded.has(child.pid)) continue;
      if (child.name !== "WebKitWebDriver" && child.name !== "bwrap" && child.name !== "xdg-dbus-proxy") {
        found.push({ ...child, kind: child.name.startsWith("WebKitWebProces") ? "page" : "host", ...memoryOf(child.pid) });
      }
      walk(child.pid);
    }
  };
  walk(process.pid);
  return found;
}

/** CPU seconds by kind, summed over the processes. */
export function cpuByKind(processes) {
  const sums = { page: 0, host: 0 };
  for (const entry of processes) sums[entry.kind] += entry.cpuSeconds;
  return sums;
}

/**
 * Samples the program's processes every INTERVAL ms until stopped: the highest sum of PSS seen (the
 * page's and the host's parts of it, its anonymous part, and when it was seen) and the CPU time used since the start by kind (a process that ended keeps what it had used when last
 * read; one that started meanwhile counts from zero).
 */
export function startSampler(excluded, intervalMs = 200) {
  let peakPssMb = 0;
  // How the highest sum was made up: the page's web process and the host's processes.
  let peakByKind = { page: 0, host: 0 };
  let peakAnonMb = 0;
  const started = Date.now();
  let peakAtMs = 0;
  const lastCpu = new Map();
  const startCpu = new Map(programProcesses(excluded).map((entry) => [entry.pid, entry.cpuSeconds]));
  const sample = () => {
    const processes = programProcesses(excluded);
    const sum = processes.reduce((total, entry) => total + entry.pssMb, 0);
    if (sum > peakPssMb) {
      peakPssMb = sum;
      peakAtMs = Date.now() - started;
      peakByKind = { page: 0, host: 0 };
      for (const entry of processes) peakByKind[entry.kind] += entry.pssMb;
      peakAnonMb = processes.reduce((total, entry) => total + entry.anonMb, 0);
    }
    for (const entry of processes) lastCpu.set(entry.pid, entry);
  };
  sample();
  const timer = setInterval(sample, intervalMs);
  return {
    stop() {
      clearInterval(timer);
      sample();
      const used = [...lastCpu.values()].map((entry) => ({ ...entry, cpuSeconds: entry.cpuSeconds - (startCpu.get(entry.pid) ?? 0) }));
      return { peakPssMb, peakPageMb: peakByKind.page, peakHostMb: peakByKind.host, peakAnonMb, peakAtMs, cpu: cpuByKind(used) };
    },
  };
}
