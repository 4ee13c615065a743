import { answerClusteringJob } from "./clusteringMessages";
import { SystemClock } from "../clock/clock";

const clock = new SystemClock();

const good = { id: "a", feedId: "f", title: "T", excerpt: "", publishedAt: "2026-01-01T00:00:00Z" };

test.each([
  ["an empty signature", { jobId: 4, signature: "", articles: [], enabled: true }, 4, ""],
  ["no signature", { jobId: 4, articles: [], enabled: true }, 4, ""],
  ["a fractional job id", { jobId: 1.5, signature: "s", articles: [], enabled: true }, -1, "s"],
  ["a job id past the safe range", { jobId: 2 ** 53, signature: "s", articles: [], enabled: true }, -1, "s"],
  ["articles that are no list", { jobId: 4, signature: "s", articles: {}, enabled: true }, 4, "s"],
  ["an article without text fields", { jobId: 4, signature: "s", articles: [good, { id: "b" }], enabled: true }, 4, "s"],
  ["a message that is no object", "job", -1, ""],
])("%s gives an error reply", (_, message, jobId, signature) => {
  const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
  expect(answerClusteringJob(message, clock)).toEqual({ type: "error", jobId, signature });
  expect(logged).toHaveBeenCalledWith("Story clustering worker failed", expect.any(Error));
  logged.mockRestore();
});

test("a good job gets its plan with its own id and signature, and the next job is answered too", () => {
  const other = { ...good, id: "b", feedId: "g" };
  const job = { jobId: 9, signature: "1:2:abc", articles: [good, other], enabled: false };
  expect(answerClusteringJob(job, clock)).toEqual({
    type: "complete",
    jobId: 9,
    signature: "1:2:abc",
    plan: [
      { kind: "article", id: "a", articleIds: ["a"] },
      { kind: "article", id: "b", articleIds: ["b"] },
    ],
  });
  expect(answerClusteringJob({ ...job, jobId: 10 }, clock)).toMatchObject({ type: "complete", jobId: 10 });
});
