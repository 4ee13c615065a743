// Large answers go to the page by the page scheme, in parts read once each; small ones and
// failures stay in the reply itself.
#include "platform/shell/answer_handover.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/bridge_message.h"

namespace kavri::platform {
namespace {

TEST(PageReply, SmallAnswersAndFailuresStayInTheReply) {
  AnswerHandover handover;
  struct Case {
    command::Answer answer;
    std::string reply;
  };
  const std::string just_below(kHandedOverAnswerBytes - 1, 'x');
  const Case cases[] = {
      {std::string("null"), "1null"},
      {std::string(just_below), "1" + just_below},
      {make_error(std::string(kHandedOverAnswerBytes, 'e')),
       "0" + std::string(kHandedOverAnswerBytes, 'e')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_reply(c.answer, &handover, "kavri://app"), c.reply);
  }
  EXPECT_EQ(handover.size(), 0u);
}

// The text the parts of the answer at PATH make, each taken once by its index, in the order
// ORDER gives; fails when a part is missing or tells another place than its own.
std::string taken_whole(AnswerHandover& handover, const std::string& path,
                        const std::vector<std::size_t>& order) {
  std::vector<std::string> parts(order.size());
  for (std::size_t index : order) {
    std::optional<AnswerPart> part = handover.take(path + "/" + std::to_string(index));
    if (!part) {
      ADD_FAILURE() << "part " << index << " is missing";
      return {};
    }
    EXPECT_EQ(part->header(), std::to_string(index) + " " + std::to_string(order.size()) + " " +
                                  std::to_string(part->bytes.size()));
    parts[index] = std::string(part->bytes);
  }
  std::string whole;
  for (const std::string& part : parts) whole += part;
  return whole;
}

TEST(PageReply, ALargeAnswerIsReadOnceInPartsFromItsAddress) {
  AnswerHandover handover;
  const std::string text = "[\"" + std::string(3 * kAnswerPartBytes, 'x') + "\"]";
  const std::string reply = page_reply(std::string(text), &handover, "kavri://app");
  const std::string prefix = "2kavri://app" + std::string(kAnswerPath);
  ASSERT_TRUE(reply.starts_with(prefix)) << reply.substr(0, 80);
  EXPECT_EQ(reply.substr(prefix.size() + 32), " 3");  // 128 random bits as hex, and the parts

  const std::string answer = reply.substr(12, reply.size() - 12 - 2);
  EXPECT_EQ(handover.take(answer), std::nullopt);  // the answer is read by its parts only
  EXPECT_EQ(taken_whole(handover, answer, {2, 0, 1}), text);
  EXPECT_EQ(handover.size(), 0u);
}

TEST(AnswerHandover, APartIsReadOnceAndTheAnswerGoesWithItsLastPart) {
  AnswerHandover handover;
  const KeptAnswer kept = handover.put(std::string(2 * kAnswerPartBytes, 'x'));
  ASSERT_EQ(kept.parts, 2u);
  for (std::string_view wrong : {"/", "/2", "/-1", "/1x", "/+1", "", "/ 1"}) {
    EXPECT_EQ(handover.take(kept.path + std::string(wrong)), std::nullopt) << wrong;
  }
  ASSERT_NE(handover.take(kept.path + "/1"), std::nullopt);
  EXPECT_EQ(handover.take(kept.path + "/1"), std::nullopt);
  EXPECT_EQ(handover.size(), 1u);
  std::optional<AnswerPart> first = handover.take(kept.path + "/0");
  EXPECT_EQ(handover.size(), 0u);
  // The part's bytes outlive the answer's keeping while the part is held (WebKit still reads).
  ASSERT_NE(first, std::nullopt);
  EXPECT_EQ(first->bytes, std::string(kAnswerPartBytes, 'x'));
}

// A deflated part's text, or "" when it is no whole zlib stream of SIZE bytes.
std::string inflated(const std::string& deflated, std::size_t size) {
  std::string text(size, '\0');
  uLongf made = size;
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &made,
                 reinterpret_cast<const Bytef*>(deflated.data()), deflated.size()) != Z_OK ||
      made != size) {
    return "";
  }
  return text;
}

TEST(AnswerHandover, APartDeflatedAheadIsItsOwnBytesAndOneAskedForFirstIsDeflatedAsRead) {
  std::vector<std::function<void()>> jobs;
  AnswerHandover handover;
  handover.deflate_ahead([&jobs](std::function<void()> job) { jobs.push_back(std::move(job)); });
  std::string text = "\"";
  while (text.size() < 3 * kAnswerPartBytes) text += "ёж😀 ";
  const KeptAnswer kept = handover.put(std::string(text));
  ASSERT_EQ(kept.parts, 3u);
  ASSERT_EQ(jobs.size(), 3u);
  // Parts 0 and 2 are deflated before the page asks; part 1 is asked for before its job runs.
  jobs[0]();
  jobs[2]();
  std::optional<AnswerPart> second = handover.take(kept.path + "/1");
  ASSERT_NE(second, std::nullopt);
  EXPECT_EQ(second->deflated, nullptr);
  jobs[1]();
  std::string whole(second->bytes);
  for (const char* index : {"/0", "/2"}) {
    std::optional<AnswerPart> part = handover.take(kept.path + index);
    ASSERT_NE(part, std::nullopt);
    ASSERT_NE(part->deflated, nullptr) << index;
    EXPECT_EQ(inflated(*part->deflated, part->bytes.size()), part->bytes) << index;
    whole = index[1] == '0' ? std::string(part->bytes) + whole : whole + std::string(part->bytes);
  }
  EXPECT_EQ(whole, text);

  // A page loaded anew drops what it did not read; a job still waiting then makes nothing for it,
  // and the text stays valid for the job until it has run.
  jobs.clear();
  const KeptAnswer dropped = handover.put(std::string(text));
  ASSERT_EQ(jobs.size(), 3u);
  handover.clear();
  for (auto& job : jobs) job();
  EXPECT_EQ(handover.take(dropped.path + "/0"), std::nullopt);

  // A larger answer is deflated only as it is read.
  jobs.clear();
  const KeptAnswer large = handover.put(std::string(kDeflatedAheadBytes + 1, 'x'));
  EXPECT_TRUE(jobs.empty());
  std::optional<AnswerPart> part = handover.take(large.path + "/0");
  ASSERT_NE(part, std::nullopt);
  EXPECT_EQ(part->deflated, nullptr);
}

TEST(AnswerHandover, AnAnswerIsCutIntoWholeCharactersInAsManyPartsAsItsSizeMakes) {
  struct Case {
    std::size_t bytes;
    std::size_t parts;
  };
  // "ё" is two bytes and "😀" four: every even cut falls amid a character.
  const std::string pattern = "ё😀";
  for (const Case& c :
       {Case{kHandedOverAnswerBytes, 1}, Case{2 * kAnswerPartBytes - 1, 1},
        Case{5 * kAnswerPartBytes + 3, 5}, Case{40 * kAnswerPartBytes, kAnswerParts}}) {
    std::string text = "\"";
    while (text.size() < c.bytes) text += pattern;
    AnswerHandover handover;
    const KeptAnswer kept = handover.put(std::string(text));
    EXPECT_EQ(kept.parts, c.parts) << c.bytes;
    std::vector<std::size_t> order(kept.parts);
    for (std::size_t index = 0; index < order.size(); ++index)
      order[index] = order.size() - 1 - index;
    EXPECT_EQ(taken_whole(handover, kept.path, order), text);
  }
}

TEST(AnswerCuts, EachCutFallsWhereACharacterStarts) {
  struct Case {
    std::string text;
    std::size_t count;
    std::vector<std::size_t> cuts;
  };
  const Case cases[] = {
      {"abcdef", 3, {0, 2, 4, 6}},
      {"aёё", 2, {0, 3, 5}},           // 2 is amid the first "ё"
      {"😀😀", 4, {0, 4, 4, 8, 8}},      // cuts amid a character move to its end
      {"ab", 4, {0, 0, 0, 0, 2}},      // more parts than bytes: empty parts
      {"\x80\x80\x80", 2, {0, 3, 3}},  // no start at all: the rest is one part
      {"", 1, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_cuts(c.text, c.count), c.cuts) << c.text;
}

TEST(AnswerHandover, EachAnswerHasItsOwnPathAndAFreshPageNone) {
  AnswerHandover handover;
  const KeptAnswer first = handover.put("1");
  const KeptAnswer second = handover.put("2");
  EXPECT_NE(first.path, second.path);
  EXPECT_EQ(handover.take(std::string(kAnswerPath) + "0123/0"), std::nullopt);
  ASSERT_NE(handover.take(second.path + "/0"), std::nullopt);
  handover.clear();
  EXPECT_EQ(handover.take(first.path + "/0"), std::nullopt);
}

}  // namespace
}  // namespace kavri::platform
