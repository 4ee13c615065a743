/*
 * Checks how a whole state and a set of changes are read from a command's arguments, and how a
 * state is written as JSON. The `arguments` helper puts a value under a key, read_state or
 * read_changes moves the result into decode_argument together with the command's name, and
 * state_message and changes_message reduce the outcome to text. Errors come wrapped in a prefix
 * naming the argument and the command, so the tables hold the inner reason alone and `expected`
 * adds the prefix. The writer's test closes the circle by reading its own text back through
 * read_state.
 */
#include "state_store/records_snapshot.h"

#include <gtest/gtest.h>

#include "state_store/tests/record_fixtures.h"

namespace kavri::store {
namespace {

using testing::changes_value;
using testing::folder_value;
using testing::message_of;
using testing::parsed;
using testing::state_value;
using testing::with;
using testing::without;

json::Value arguments(std::string_view key, json::Value value) {
  json::Value args = json::Value::empty_object();
  args.set(key, std::move(value));
  return args;
}

// The arguments are given up, as the command's handler gives them up: the texts move out.
Result<PersistedState> read_state(json::Value arguments) {
  return json::decode_argument<json::kind::Record<PersistedState>>(std::move(arguments),
                                                                   kSaveStateCommand, "state");
}

Result<PersistedChanges> read_changes(json::Value arguments) {
  return json::decode_argument<json::kind::Record<PersistedChanges>>(
      std::move(arguments), kApplyChangesCommand, "changes");
}

// The state is copied into the arguments, so the table row stays whole for the failure message
// that prints it after this call.
std::string state_message(const json::Value& state) {
  return message_of(read_state(arguments("state", state)));
}

std::string changes_message(const json::Value& changes) {
  return message_of(read_changes(arguments("changes", changes)));
}

// The command's name is spelt out here, not taken from kSaveStateCommand, so a change to that
// constant makes these tests fail.
constexpr std::string_view kStatePrefix =
    "invalid args `state` for command `save_persisted_state`: ";
constexpr std::string_view kChangesPrefix =
    "invalid args `changes` for command `apply_persisted_changes`: ";

struct Case {
  json::Value value;
  std::string reason;  // without the command's prefix; "(read)" when read
};

std::string expected(std::string_view prefix, const std::string& reason) {
  return reason == "(read)" ? reason : std::string(prefix) + reason;
}

TEST(PersistedStateReader, ReadsTheArgumentAndWrapsEveryError) {
  // Array forms of a state: three lists, a null theme and the backup; six adds the ui and is
  // complete, seven has one element too many.
  json::Value five = parsed(R"([[],[],[],null,{"automatic":false,"directory":""}])");
  json::Value six = five;
  six.push_back(testing::ui_value());
  json::Value seven = six;
  seven.push_back(nullptr);
  // An unknown key such as formatVersion is passed over, and a text such as "anything" will do for
  // the theme, as its value is left to the snapshot checks. With ui and backup both missing,
  // backup is named because it is declared first. An error inside a folder does not say where it
  // arose: the missing `name` is reported just as a missing key of the state itself would be.
  const Case cases[] = {
      {state_value(), "(read)"},
      {with(state_value(), "theme", nullptr), "(read)"},
      {with(state_value(), "theme", "anything"), "(read)"},
      {with(state_value(), "theme", 1), "invalid type: integer `1`, expected a string"},
      {with(state_value(), "formatVersion", 3), "(read)"},
      {nullptr, "invalid type: null, expected struct PersistedState"},
      {"state", R"(invalid type: string "state", expected struct PersistedState)"},
      {with(state_value(), "backup", nullptr),
       "invalid type: null, expected struct BackupSettings"},
      {with(state_value(), "ui", nullptr), "invalid type: null, expected struct UiPreferences"},
      {with(state_value(), "folders", parsed("{}")), "invalid type: map, expected a sequence"},
      {without(without(state_value(), "ui"), "backup"), "missing field `backup`"},
      {with(with(state_value(), "ui", nullptr), "articles", 5),
       "invalid type: integer `5`, expected a sequence"},
      {with(state_value(), "folders", parsed(R"([{"id":"a","position":0,"createdAt":"t"}])")),
       "missing field `name`"},
      {with(state_value(), "folders", parsed("[7]")),
       "invalid type: integer `7`, expected struct Folder"},
      {five, "invalid length 5, expected struct PersistedState with 6 elements"},
      {six, "(read)"},
      {seven, "invalid length 7, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(state_message(c.value), expected(kStatePrefix, c.reason))
        << json::to_json_text(c.value);
  }
  // The lack of the key is wrapped like the other errors, so the command's name stands in the text
  // twice.
  EXPECT_EQ(message_of(read_state(json::Value::empty_object())),
            std::string(kStatePrefix) + "command save_persisted_state missing required key state");

  // The table shows that a null theme is read; this shows that it becomes an empty optional and
  // not an empty text.
  auto none = read_state(arguments("state", six));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->theme.has_value());
  auto dark = read_state(arguments("state", with(state_value(), "theme", "dark")));
  ASSERT_TRUE(dark.ok());
  EXPECT_EQ(dark->theme, "dark");
}

TEST(PersistedChangesReader, ReadsTheArgumentAndWrapsEveryError) {
  json::Value ten = parsed(R"([[],[],[],[],[],[],[],null])");
  ten.push_back(testing::backup_value());
  ten.push_back(testing::ui_value());
  json::Value nine = ten;
  // Without the ui the first required element lacking is number 9, counted from 0. Ten elements
  // are enough for the 11 of the record, as the last has a default.
  nine.as_array().pop_back();
  // Nested records may take the array form too: an article body given as eight texts is read, and
  // an empty array for ui is refused by its own length 0.
  const Case cases[] = {
      {changes_value(), "(read)"},
      {with(changes_value(), "theme", nullptr), "(read)"},
      {with(changes_value(), "deleteFeedIds", parsed(R"(["a",3])")),
       "invalid type: integer `3`, expected a string"},
      {with(with(changes_value(), "backup", 1), "upsertFolders", 2),
       "invalid type: integer `1`, expected struct BackupSettings"},
      {with(changes_value(), "ui", parsed("[]")),
       "invalid length 0, expected struct UiPreferences with 27 elements"},
      {without(changes_value(), "deleteArticleIds"), "missing field `deleteArticleIds`"},
      {without(without(changes_value(), "upsertFeeds"), "ui"), "missing field `upsertFeeds`"},
      {with(changes_value(), "upsertArticleBodies", parsed(R"([["a","","","","","",""]])")),
       "(read)"},
      {ten, "(read)"},
      {nine, "invalid length 9, expected struct PersistedChanges with 11 elements"},
      {with(changes_value(), "fetchedArticles",
            parsed(R"([{"articleId":"a","feedId":"f","answer":3,"item":0,"read":false}])")),
       "(read)"},
      {with(changes_value(), "fetchedArticles",
            parsed(R"([{"articleId":"a","feedId":"f","answer":"3","item":0,"read":false}])")),
       "invalid type: string \"3\", expected u64"},
      {true, "invalid type: boolean `true`, expected struct PersistedChanges"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(changes_message(c.value), expected(kChangesPrefix, c.reason))
        << json::to_json_text(c.value);
  }
  EXPECT_EQ(
      message_of(read_changes(arguments("change", changes_value()))),
      std::string(kChangesPrefix) + "command apply_persisted_changes missing required key changes");
  auto changes = read_changes(arguments("changes", changes_value()));
  ASSERT_TRUE(changes.ok());
  EXPECT_FALSE(changes->theme.has_value());
}

TEST(PersistedStateWriter, WritesOneCompactObjectInDeclarationOrder) {
  auto state = json::record_from_value<PersistedState>(state_value());
  ASSERT_TRUE(state.ok());
  const std::string text = persisted_state_to_json(*state);
  // 84 is the length of the literal, which breaks off inside "directory"; the two have to change
  // together.
  EXPECT_EQ(
      text.substr(0, 84),
      R"({"folders":[],"feeds":[],"articles":[],"theme":null,"backup":{"automatic":false,"dir)");
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_EQ(text.back(), '}');
  EXPECT_NE(text.find(R"("lastBackupAt":null},"ui":{"locale":"ru")"), std::string::npos);

  // A folder and a set theme give the round trip a nested record and a filled optional, both
  // absent from the text above.
  state->folders.push_back(*json::record_from_value<Folder>(folder_value()));
  state->theme = "light";
  auto back = read_state(arguments("state", parsed(persisted_state_to_json(*state))));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, *state);
}

}  // namespace
}  // namespace kavri::store
