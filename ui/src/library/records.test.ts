import { ARTICLE_BODY_FIELDS, NO_ARTICLE_BODY, holdsArticleBody } from "./records";
import { makeArticle } from "./testRecords";

test.each(ARTICLE_BODY_FIELDS)("an article holds its body when %s alone is set", (field) => {
  const bare = makeArticle("f:a", "f", NO_ARTICLE_BODY);
  expect(holdsArticleBody(bare)).toBe(false);
  expect(holdsArticleBody({ ...bare, [field]: "x" })).toBe(true);
});
