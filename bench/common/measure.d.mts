// The types of measure.mjs, for the benchmarks written in TypeScript.
export declare function median(values: readonly number[]): number;
export declare function goalLine(key: string, ratio: number, detail: string, digits?: number): string;
