import { ClusteringJobMemo, articleFingerprint, buildClusteringJob, jobSignature } from "./clusteringJob";
import { fnv1aBase36 } from "./fnv1a";
import { makeArticle } from "../library/testRecords";

const library = Array.from({ length: 6000 }, (_, index) => makeArticle(`a${index}`, index % 2 ? "f" : "g"));

test("a library of 6000 articles sends its first 5000, each with the five fields clustering reads", () => {
  const job = buildClusteringJob(library);
  expect(job).toHaveLength(5000);
  expect(job[4999]!.id).toBe("a4999");
  expect(job[0]).toEqual({
    id: "a0",
    feedId: "g",
    title: "Title a0",
    excerpt: "",
    publishedAt: "2024-01-01T00:00:00.000Z",
  });
});

test("the fingerprint hashes id, feed, title, the excerpt's first 800 characters and the time", () => {
  const article = makeArticle("x", "f", { title: "T", excerpt: "😀".repeat(801), publishedAt: "P" });
  expect(articleFingerprint(article)).toBe(fnv1aBase36(["x", "f", "T", "😀".repeat(800), "P"].join("\u001f")));
});

test("signatures: grouping flag, count and hash; marks and text past 800 characters change nothing", () => {
  const first = library.slice(0, 2);
  const on = jobSignature(buildClusteringJob(first), true);
  expect(on).toMatch(/^1:2:[0-9a-z]+$/);
  expect(jobSignature(buildClusteringJob(first), false)).toMatch(/^0:2:[0-9a-z]+$/);
  expect(jobSignature(buildClusteringJob(first), false).slice(4)).not.toBe(on.slice(4));
  expect(jobSignature([], true)).toBe(`1:0:${(2166136261).toString(36)}`);
  expect(jobSignature([], false)).toBe(`0:0:${(84696351).toString(36)}`);
  const marked = first.map((article) => ({ ...article, read: true, favoriteAt: "2026-01-01T00:00:00Z" }));
  expect(jobSignature(buildClusteringJob(marked), true)).toBe(on);
  const longer = first.map((article) => ({ ...article, excerpt: "x".repeat(800) }));
  const longest = first.map((article) => ({ ...article, excerpt: `${"x".repeat(800)}more` }));
  expect(jobSignature(buildClusteringJob(longest), true)).toBe(jobSignature(buildClusteringJob(longer), true));
  const retitled = [{ ...first[0]!, title: "Другой заголовок" }, first[1]!];
  expect(jobSignature(buildClusteringJob(retitled), true)).not.toBe(on);
  expect(jobSignature(buildClusteringJob([...first].reverse()), true)).not.toBe(on);
});

test("the memo answers the same job list while the signature stays, a new one after a change", () => {
  const memo = new ClusteringJobMemo();
  const first = memo.ask(library);
  const marked = [{ ...library[0]!, read: true }, ...library.slice(1)];
  expect(memo.ask(marked).jobList).toBe(first.jobList);
  const retitled = [{ ...library[0]!, title: "Новое" }, ...library.slice(1)];
  const next = memo.ask(retitled);
  expect(next.jobList).not.toBe(first.jobList);
  expect(next.signature).not.toBe(first.signature);
  expect(next.jobList[0]!.title).toBe("Новое");
});
