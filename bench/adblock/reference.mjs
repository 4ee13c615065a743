// The reference engines, timed the same way as KAVRI's engine: build from EasyList and
// EasyPrivacy, then match every request six times, timing each match with the clock's own cost
// taken off. Run with --expose-gc. Prints "measure ENGINE KEY VALUE" lines.
import { readFileSync } from 'node:fs';
import { median } from '../common/measure.mjs';

const [easylistPath, easyprivacyPath, requestsPath, which] = process.argv.slice(2);
const requests = JSON.parse(readFileSync(requestsPath, 'utf8'));

function heapBytes() {
  global.gc();
  global.gc();
  const usage = process.memoryUsage();
  return usage.heapUsed + usage.arrayBuffers;
}
function timerOverhead() {
  const samples = [];
  for (let i = 0; i < 10000; i += 1) {
    const a = process.hrtime.bigint();
    samples.push(Number(process.hrtime.bigint() - a));
  }
  return median(samples);
}

async function measure(name, build, match) {
  const builds = [];
  let engine = null;
  let memory = 0;
  // Memory is taken after the first build (against the heap before it); later builds replace
  // the engine and only time the work.
  const baseline = heapBytes();
  for (let round = 0; round < 5; round += 1) {
    let easylist = readFileSync(easylistPath, 'utf8');
    let easyprivacy = readFileSync(easyprivacyPath, 'utf8');
    const start = process.hrtime.bigint();
    engine = await build(easylist, easyprivacy);
    builds.push(Number(process.hrtime.bigint() - start));
    easylist = null;
    easyprivacy = null;
    if (round === 0) memory = heapBytes() - baseline;
  }
  const overhead = timerOverhead();
  const perRequest = [];
  let blocked = 0;
  for (let round = 0; round < 6; round += 1) {
    for (const request of requests) {
      const start = process.hrtime.bigint();
      const block = match(engine, request);
      perRequest.push(Number(process.hrtime.bigint() - start) - overhead);
      if (round === 0 && block) blocked += 1;
    }
  }
  console.log(`measure ${name} build_ms ${(median(builds) / 1e6).toFixed(3)}`);
  console.log(`measure ${name} match_ns ${median(perRequest).toFixed(1)}`);
  console.log(`measure ${name} memory_bytes ${memory}`);
  console.log(`measure ${name} blocked ${blocked}`);
}

if (which === 'ubo') {
  const { StaticNetFilteringEngine } = await import('@gorhill/ubo-core');
  const uboTypes = { xhr: 'xmlhttprequest', fetch: 'xmlhttprequest', document: 'main_frame' };
  let snfe = null;
  await measure(
    'ubo',
    async (easylist, easyprivacy) => {
      if (snfe === null) snfe = await StaticNetFilteringEngine.create();
      await snfe.useLists([
        { name: 'easylist', raw: easylist },
        { name: 'easyprivacy', raw: easyprivacy },
      ]);
      return snfe;
    },
    (engine, request) =>
      engine.matchRequest({
        originURL: request.sourceUrl,
        url: request.url,
        type: uboTypes[request.type] ?? request.type,
      }) === 1,
  );
} else {
  const { FiltersEngine, Request } = await import('@ghostery/adblocker');
  await measure(
    'ghostery',
    async (easylist, easyprivacy) =>
      FiltersEngine.parse(`${easylist}\n${easyprivacy}`, { loadCosmeticFilters: true }),
    (engine, request) =>
      engine.match(
        Request.fromRawDetails({ url: request.url, sourceUrl: request.sourceUrl, type: request.type }),
      ).match,
  );
}
