#include "state_store/backup_splice.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_descriptor.h"
#include "base/testing/temp_folder.h"
#include "database_storage/tests/fake_placement.h"
#include "json/parse.h"
#include "sqlite/schema.h"
#include "state_store/library_commands.h"
#include "state_store/library_load.h"
#include "state_store/tests/library_builders.h"

namespace kavri::store {
namespace {

using testing::make_article;
using testing::make_feed;

// Copies by id, with the ids asked for in order.
class MapCopies final : public ReaderCopySource {
 public:
  explicit MapCopies(std::map<std::string, std::string, std::less<>> copies)
      : copies_(std::move(copies)) {}
  Result<bool> copy_of(std::string_view id, std::string& out) override {
    asked.emplace_back(id);
    auto found = copies_.find(id);
    if (found == copies_.end()) return false;
    out = found->second;
    return true;
  }
  std::vector<std::string> asked;

 private:
  std::map<std::string, std::string, std::less<>> copies_;
};

constexpr SpliceLimits kRoomy{1 << 20, 1000};

Result<std::string> spliced(std::string_view text, ReaderCopySource& copies,
                            const SpliceLimits& limits = kRoomy) {
  std::string out;
  KAVRI_TRY(splice_reader_copies(
      text, copies,
      [&](std::string_view bytes) -> Status {
        out.append(bytes);
        return {};
      },
      limits));
  return out;
}

// What JSON.stringify writes for the text the page reads from the host's bytes of each copy, and
// what the page is told of it instead: its length in UTF-16 units and that string's bytes.
TEST(BackupSpliceTest, CopiesAreEscapedAndMeasuredAsThePageWritesThem) {
  const struct {
    std::string stored;
    std::string json;
    std::uint64_t units;
  } cases[] = {
      {"", R"("")", 0},
      {"<p class=\"a\">x</p>", R"("<p class=\"a\">x</p>")", 18},
      {"C:\\dir\\u0041", R"("C:\\dir\\u0041")", 12},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")", 5},
      {std::string("\x00\x01\x1f\x0b", 4), R"("\u0000\u0001\u001f\u000b")", 4},
      // DEL, "/", the line and paragraph separators and other non-ASCII text stay as they are;
      // a character past U+FFFF is two units.
      {"\x7f/\u2028\u2029ё😀", "\"\x7f/\u2028\u2029ё😀\"", 7},
      // A lone surrogate as another writer stored it (its three bytes), and a cut sequence: the
      // page's decoder reads one U+FFFD per maximal subpart.
      {"a\xed\xa0\x80z", "\"a\uFFFD\uFFFD\uFFFDz\"", 5},
      {"\xe2\x82", "\"\uFFFD\"", 1},
  };
  for (const auto& c : cases) {
    std::string out;
    append_copy_json(out, c.stored);
    EXPECT_EQ(out, c.json) << c.stored;
    EXPECT_EQ(measure_copy(c.stored), (CopyMeasure{c.units, c.json.size()})) << c.stored;
  }
}

TEST(BackupSpliceTest, MarkersAreReplacedInOrder) {
  MapCopies copies({{"f:1", "one \"quoted\""}, {"f:\"2\"", "two\n"}, {"f:3", ""}});
  const std::string text =
      "[{\"id\": \"f:1\", \"readerHtml\": \x01\"f:1\"},\n"
      " {\"id\": \"f:\\\"2\\\"\", \"readerHtml\": \x01\"f:\\\"2\\\"\"},\n"
      " {\"readerHtml\": \x01\"f:3\", \"x\": \x01\"f:\\u0031\"},\n"
      " {\"readerHtml\": \x01\"gone\"}]";
  auto out = spliced(text, copies);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out.value(),
            "[{\"id\": \"f:1\", \"readerHtml\": \"one \\\"quoted\\\"\"},\n"
            " {\"id\": \"f:\\\"2\\\"\", \"readerHtml\": \"two\\n\"},\n"
            " {\"readerHtml\": \"\", \"x\": \"one \\\"quoted\\\"\"},\n"
            " {\"readerHtml\": \"\"}]");
  // The ids as the markers' JSON strings hold them; the one gone from the library keeps none.
  EXPECT_EQ(copies.asked, (std::vector<std::string>{"f:1", "f:\"2\"", "f:3", "f:1", "gone"}));

  // A text without markers is written as it is.
  auto plain = spliced("{\"a\": \"\\u0001\"}", copies);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value(), "{\"a\": \"\\u0001\"}");
}

// A raw 0x01 that opens no marker cannot come from the page's JSON.stringify: nothing is written.
TEST(BackupSpliceTest, AControlByteThatOpensNoMarkerIsRefused) {
  MapCopies copies({{"a", "x"}, {"b", "y"}});
  for (std::string text : {std::string("[\x01]"), std::string("[\x01"), std::string("\x01\"a"),
                           std::string("[\x01\"a\\\"]"), std::string("[\x01\"\\u00zz\"]"),
                           std::string("[\x01\"a\x01\"]")}) {
    auto out = spliced(text, copies);
    EXPECT_FALSE(out.ok()) << text;
  }
}

TEST(BackupSpliceTest, TheLimitsRefuseBeforeAByteTooMany) {
  MapCopies copies({{"a", "12345"}, {"long", std::string(11, 'x')}, {"pair", "😀😀😀😀😀"}});
  const std::string text = "[\x01\"a\"]";  // written: ["12345"], 9 bytes
  EXPECT_TRUE(spliced(text, copies, {9, 10}).ok());
  std::size_t given = 0;
  Status over = splice_reader_copies(text, copies,
                                     [&](std::string_view bytes) -> Status {
                                       given += bytes.size();
                                       return {};
                                     },
                                     {8, 10});
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, kBackupTooLargeText);
  EXPECT_LE(given, 8u);

  // The field limit counts UTF-16 units, as the page's reader does: five pairs are ten.
  EXPECT_TRUE(spliced("\x01\"pair\"", copies, {1 << 20, 10}).ok());
  auto too_long = spliced("\x01\"long\"", copies, {1 << 20, 10});
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error().message, kReaderCopyTooLongText);
}

class StoredSpliceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_schema_ready(false);
    fake_.roots.roaming = temp_.file("data");
    PersistedState state = testing::valid_state();
    state.feeds = {make_feed("f")};
    state.articles = {make_article("f", "1", "2024-03-01"), make_article("f", "2", "2024-03-03"),
                      make_article("f", "3", "2024-03-02")};
    state.articles[0].reader_html = "first \"copy\"";
    state.articles[1].reader_html = "second\tcopy";
    ASSERT_TRUE(save_persisted_state(fake_.services, state).ok());
  }
  void TearDown() override { set_schema_ready(false); }

  // The backup file NAME in FOLDER, written as the write command writes it; answers the errno.
  int write_file(const std::string& folder, const std::string& name, const std::string& text,
                 const SpliceLimits& limits, Status& spliced) {
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return replace_file_in_folder(
        directory.get(), name,
        [&](int fd) {
          spliced = write_spliced_backup(
              fake_.services, text,
              [fd](std::string_view bytes) {
                return write_all(fd, bytes) == 0 ? Status{} : Status(make_error("write failed"));
              },
              limits);
          return spliced ? 0 : ECANCELED;
        },
        true);
  }

  kavri::testing::TempFolder temp_;
  storage::testing::FakePlacement fake_;
};

TEST_F(StoredSpliceTest, TheLoadLeavesTheCopiesOutAndMeasuresThem) {
  auto records = load_backup_library_records(fake_.services);
  ASSERT_TRUE(records.ok()) << records.error().message;
  EXPECT_TRUE(records->state.articles.empty());
  EXPECT_EQ(records->article_count, 3u);
  EXPECT_EQ(records->copy_measures, (std::vector<std::uint64_t>{11, 14, 0, 2, 12, 16}));

  // The articles go by field, every field of the record in its order, newest first as the load
  // answers, each field's list what the load's own records give.
  const std::string json = backup_library_to_json(records.value());
  auto value = json::parse_value(json);
  ASSERT_TRUE(value.ok()) << value.error().message;
  EXPECT_EQ(json.substr(0, 9), "{\"state\":");
  EXPECT_NE(json.find(R"("articles":[],)"), std::string::npos);
  EXPECT_NE(json.find(R"("articles":{"id":["f:2","f:3","f:1"],"feedId":["f","f","f"],)"),
            std::string::npos);
  EXPECT_NE(json.find(R"("readerHtml":["","",""],)"), std::string::npos);
  EXPECT_NE(json.find(R"("read":[false,false,false],"favoriteAt":[null,null,null],)"),
            std::string::npos);
  EXPECT_NE(json.find(R"(},"readerCopies":[11,14,0,2,12,16]})"), std::string::npos);

  std::vector<Article> loaded;
  auto head = load_library_each_article(
      fake_.services, [&](const Article& article, std::string_view) { loaded.push_back(article); });
  ASSERT_TRUE(head.ok()) << head.error().message;
  const json::Value* lists = value->find("articles");
  ASSERT_NE(lists, nullptr);
  const auto& fields = json::RecordTraits<Article>::descriptor().fields();
  ASSERT_EQ(lists->as_object().size(), fields.size());
  for (const auto& field : fields) {
    std::string want;
    json::Writer writer(want);
    writer.begin_array();
    for (Article article : loaded) {
      article.reader_html.clear();
      field.write(writer, article);
    }
    writer.end_array();
    const json::Value* list = lists->find(field.key);
    ASSERT_NE(list, nullptr) << field.key;
    EXPECT_EQ(json::to_json_text(*list), want) << field.key;
  }
}

TEST_F(StoredSpliceTest, TheLibrarysCopiesAreSplicedInWhateverOrderTheTextAsks) {
  // The load's order, then an order the pass does not give and an article deleted since.
  const std::string in_order = "\x01\"f:2\",\x01\"f:3\",\x01\"f:1\"";
  const std::string out_of_order = "\x01\"f:1\",\x01\"nothing\",\x01\"f:2\",\x01\"f:3\"";
  for (const auto& [text, want] :
       {std::pair{in_order, std::string(R"("second\tcopy","","first \"copy\"")")},
        std::pair{out_of_order, std::string(R"("first \"copy\"","","second\tcopy","")")}}) {
    std::string out;
    Status written = write_spliced_backup(fake_.services, text, [&](std::string_view bytes) {
      out.append(bytes);
      return Status{};
    });
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(out, want);
  }
}

// A refused splice leaves nothing in the folder: neither the file nor its temporary.
TEST_F(StoredSpliceTest, ARefusedWriteLeavesNothingOnDisk) {
  const std::string folder = temp_.file("backups");
  std::filesystem::create_directories(folder);
  const std::string text = "[\x01\"f:2\"]";
  Status spliced;
  EXPECT_EQ(write_file(folder, "auto.kavribackup", text, {10, 1000}, spliced), ECANCELED);
  ASSERT_FALSE(spliced.ok());
  EXPECT_EQ(spliced.error().message, kBackupTooLargeText);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  EXPECT_EQ(write_file(folder, "auto.kavribackup", text, backup_splice_limits(), spliced), 0);
  ASSERT_TRUE(spliced.ok()) << spliced.error().message;
  EXPECT_EQ(kavri::testing::read_test_file(folder + "/auto.kavribackup"), "[\"second\\tcopy\"]");
}

}  // namespace
}  // namespace kavri::store
