// A growable list over a typed array. A clustering job keeps hundreds of thousands of token ids and
// weights alive until its plan is made; held in a few flat typed arrays they are a handful of
// objects to the garbage collector instead of two small arrays per article and vector.

export class Int32List {
  data: Int32Array;
  length = 0;

  constructor(capacity = 256) {
    this.data = new Int32Array(capacity);
  }

  push(value: number): void {
    if (this.length === this.data.length) this.reserve(1);
    this.data[this.length++] = value;
  }

  /** Makes room for `extra` more values without moving again. */
  reserve(extra: number): void {
    const needed = this.length + extra;
    if (needed <= this.data.length) return;
    const grown = new Int32Array(Math.max(needed, 2 * this.data.length));
    grown.set(this.data.subarray(0, this.length));
    this.data = grown;
  }

  toArray(): number[] {
    return Array.from(this.data.subarray(0, this.length));
  }
}

// Typed arrays filled by a loop: `Float64Array.from` with a mapping function goes through an
// iterator and boxes every value, some thirty times slower for the few thousand of a job.

export function int32Of(length: number, valueAt: (index: number) => number): Int32Array {
  const values = new Int32Array(length);
  for (let index = 0; index < length; index += 1) values[index] = valueAt(index);
  return values;
}

export function float64Of(length: number, valueAt: (index: number) => number): Float64Array {
  const values = new Float64Array(length);
  for (let index = 0; index < length; index += 1) values[index] = valueAt(index);
  return values;
}
