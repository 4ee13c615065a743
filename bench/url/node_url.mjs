// Node's built-in URL on the benchmark inputs: new URL(input, base) and its href, the same
// work as the C++ side. Prints the nanoseconds per address of the best round.
import { readFileSync } from "node:fs";

const inputs = JSON.parse(readFileSync(process.argv[2], "utf8")).map(([i, b]) => [i, b ?? undefined]);
const rounds = Number(process.argv[3] ?? 30);
let sink = 0;
function round() {
  for (const [input, base] of inputs) sink += new URL(input, base).href.length;
}
for (let i = 0; i < 5; ++i) round();
let best = Infinity;
for (let i = 0; i < rounds; ++i) {
  const start = process.hrtime.bigint();
  round();
  best = Math.min(best, Number(process.hrtime.bigint() - start));
}
if (sink === 0) throw new Error("nothing parsed");
console.log((best / inputs.length).toFixed(1));
