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
