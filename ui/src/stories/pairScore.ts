// How likely two articles of a window tell one story, from their features. Vectors are merged by
// token id straight from the feature pools: a pair score allocates nothing.

import { cueBit } from "./textFeatures";
import { TIME_WINDOW_MS } from "./storyFeatures";
import type { StoryFeatures } from "./storyFeatures";

const EXCHANGE = cueBit("exchange");

/** The dot product of two vectors of the pools, merged by ascending id. */
function dot(ids: Int32Array, weights: Float64Array, a: number, aEnd: number, b: number, bEnd: number): number {
  let sum = 0;
  while (a < aEnd && b < bEnd) {
    const difference = ids[a]! - ids[b]!;
    if (difference === 0) sum += weights[a++]! * weights[b++]!;
    else if (difference < 0) a += 1;
    else b += 1;
  }
  return sum;
}

/** The number of ids two ascending runs share. */
function sharedCount(ids: Int32Array, a: number, aEnd: number, b: number, bEnd: number): number {
  let count = 0;
  while (a < aEnd && b < bEnd) {
    const difference = ids[a]! - ids[b]!;
    if (difference === 0) {
      count += 1;
      a += 1;
      b += 1;
    } else if (difference < 0) a += 1;
    else b += 1;
  }
  return count;
}

/** The idf of the tokens two ascending id runs share over that of the tokens either has. */
function weightedOverlap(ids: Int32Array, idf: Float64Array, a: number, aEnd: number, b: number, bEnd: number): number {
  let both = 0;
  let either = 0;
  while (a < aEnd || b < bEnd) {
    if (b >= bEnd || (a < aEnd && ids[a]! < ids[b]!)) either += idf[ids[a++]!]!;
    else if (a >= aEnd || ids[b]! < ids[a]!) either += idf[ids[b++]!]!;
    else {
      const weight = idf[ids[a]!]!;
      both += weight;
      either += weight;
      a += 1;
      b += 1;
    }
  }
  return either === 0 ? 0 : both / either;
}

function sameRun(values: Int32Array, a: number, aEnd: number, b: number, bEnd: number): boolean {
  if (aEnd - a !== bEnd - b) return false;
  for (; a < aEnd; a += 1, b += 1) if (values[a] !== values[b]) return false;
  return true;
}

function sharesAny(values: Int32Array, a: number, aEnd: number, b: number, bEnd: number): boolean {
  for (let i = a; i < aEnd; i += 1) for (let j = b; j < bEnd; j += 1) if (values[i] === values[j]) return true;
  return false;
}

/** How likely articles a and b tell one story, from 0 to 1; 0 for articles that must never join. */
export function pairScore(features: StoryFeatures, a: number, b: number): number {
  if (features.feeds[a] === features.feeds[b]) return 0;
  const distance = Math.abs(features.timestamps[a]! - features.timestamps[b]!);
  if (!Number.isFinite(distance) || distance > TIME_WINDOW_MS) return 0;
  const aCues = features.cues[a]!;
  const bCues = features.cues[b]!;
  if (aCues !== 0 && bCues !== 0 && (aCues & bCues) === 0) return 0;

  const { vectorStart, titleTerms, vectorIds: ids, vectorWeights: weights } = features;
  const aTitle = vectorStart[a]!;
  const aTitleEnd = aTitle + titleTerms[a]!;
  const aEnd = vectorStart[a + 1]!;
  const bTitle = vectorStart[b]!;
  const bTitleEnd = bTitle + titleTerms[b]!;
  const bEnd = vectorStart[b + 1]!;
  const shared = sharedCount(ids, aTitle, aTitleEnd, bTitle, bTitleEnd);
  const title =
    aTitle === aTitleEnd || bTitle === bTitleEnd
      ? 0
      : dot(ids, weights, aTitle, aTitleEnd, bTitle, bTitleEnd) /
        Math.sqrt(features.titleSquared[a]! * features.titleSquared[b]!);
  const summary =
    aTitleEnd === aEnd || bTitleEnd === bEnd
      ? 0
      : dot(ids, weights, aTitleEnd, aEnd, bTitleEnd, bEnd) /
        Math.sqrt(features.summarySquared[a]! * features.summarySquared[b]!);
  const cue = (aCues & bCues) !== 0;
  if (shared < 2 && title < 0.58 && summary < 0.6 && !(cue && summary >= 0.38)) return 0;

  const overlap = weightedOverlap(ids, features.idf, aTitle, aTitleEnd, bTitle, bTitleEnd);
  const closeness = 1 - distance / TIME_WINDOW_MS;
  let value = 0.48 * title + 0.25 * summary + 0.17 * overlap + 0.1 * closeness;
  if (cue) value += 0.11;
  if (shared >= 3) value += 0.08;
  const { numberStart, numbers } = features;
  const aNumbers = numberStart[a]!;
  const aNumbersEnd = numberStart[a + 1]!;
  const bNumbers = numberStart[b]!;
  const bNumbersEnd = numberStart[b + 1]!;
  const sharedNumber = sharesAny(numbers.data, aNumbers, aNumbersEnd, bNumbers, bNumbersEnd);
  if (sharedNumber) value += 0.04;
  const { titleStart, titleTokens } = features;
  if (sameRun(titleTokens.data, titleStart[a]!, titleStart[a + 1]!, titleStart[b]!, titleStart[b + 1]!)) value += 0.16;
  if (aNumbers < aNumbersEnd && bNumbers < bNumbersEnd && !sharedNumber) {
    value *= (aCues & EXCHANGE) !== 0 && (bCues & EXCHANGE) !== 0 ? 0.62 : 0.82;
  }
  return Math.min(1, value);
}
