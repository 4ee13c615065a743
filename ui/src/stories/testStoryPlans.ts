// A story of a plan for the tests: the given articles with their lead, one fixed id and
// confidence.
import type { StoryPlan } from "./storyPlan";

export const testStory = (ids: string[], leadId: string, newestPublishedAt: string): StoryPlan[number] => ({
  kind: "cluster",
  id: "story:s",
  leadId,
  articleIds: ids,
  confidence: 80,
  newestPublishedAt,
});
