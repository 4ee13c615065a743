// Measuring and clearing the browsers' folders: links count 0 and are never walked, missing
// paths measure 0 and count as removed, a path that stays refuses five times with the given
// waits, and every path of a list is tried.
#include "cache/browser_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/temp_folder.h"

namespace kavri::cache {
namespace {

namespace fs = std::filesystem;
using kavri::testing::TempFolder;
using kavri::testing::write_test_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Creates the parent folders first, so a test can name a deep path directly; the content is
// filler, as only its length matters.
void write_bytes(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  write_test_file(path.string(), std::string(bytes, 'x'));
}

TEST(BrowserStorage, BeforeAnyBrowserExistsEverythingMeasuresZeroAndClearsFine) {
  TempFolder temp;
  // Neither this folder nor its parent is created, so every lookup below meets a missing path.
  const fs::path profile = fs::path(temp.path()) / "kavri-article-browser" / "profile";
  // The main view's cookie list stays empty, which does not affect the measurements: site data is
  // read from the article browser alone.
  BrowserFolders main_view{
      fs::path(temp.path()) / "main-data", fs::path(temp.path()) / "main-cache", {}};
  StorageStats stats = measure_browser_storage(profile, main_view);
  EXPECT_EQ(stats.temporary_bytes, 0u);
  EXPECT_EQ(stats.site_data_bytes, 0u);
  EXPECT_EQ(stats.profile_bytes, 0u);
  EXPECT_TRUE(
      remove_paths_with_retry(temporary_cache_paths(article_browser_folders(profile))).ok());
  EXPECT_TRUE(remove_path_with_retry(profile).ok());
}

TEST(BrowserStorage, KindsAreCountedPerBrowserAndSiteDataOnlyForTheArticleBrowser) {
  TempFolder temp;
  const fs::path profile = fs::path(temp.path()) / "profile";
  const BrowserFolders article = article_browser_folders(profile);
  BrowserFolders main_view{
      fs::path(temp.path()) / "main-data", fs::path(temp.path()) / "main-cache", {}};
  // Sizes are chosen so that each sum shows which files went into it: 100 and 10 must meet in the
  // HTTP total, while the 1000 bytes of main view site data may appear in the profile total only.
  write_bytes(article.cache / "WebKitCache" / "Version 17" / "r1", 100);
  write_bytes(main_view.cache / "WebKitCache" / "r2", 10);
  write_bytes(article.cache / "CacheStorage" / "c", 7);
  write_bytes(article.data / "localstorage" / "x.localstorage", 50);
  write_bytes(profile / "cookies.sqlite", 20);
  write_bytes(main_view.data / "localstorage" / "page.localstorage", 1000);
  // A link to a large folder outside adds nothing and is not walked.
  write_bytes(fs::path(temp.path()) / "outside" / "big", 5000);
  fs::create_directory_symlink(fs::path(temp.path()) / "outside",
                               article.data / "localstorage" / "link");

  StorageStats stats = measure_browser_storage(profile, main_view);
  EXPECT_EQ(stats.http_bytes, 110u);
  EXPECT_EQ(stats.service_bytes, 7u);
  EXPECT_EQ(stats.code_bytes, 0u);
  EXPECT_EQ(stats.gpu_bytes, 0u);
  // HTTP 110 plus service 7, with the code and GPU kinds adding 0.
  EXPECT_EQ(stats.temporary_bytes, 117u);
  // Local storage 50 plus cookies 20; the 5000 bytes behind the link are left out.
  EXPECT_EQ(stats.site_data_bytes, 70u);
  // The article profile holds 100 + 7 + 50 + 20 = 177 bytes and the main view's two folders 10 +
  // 1000 = 1010.
  EXPECT_EQ(stats.profile_bytes, 177u + 1010u);

  // Only the article browser's paths are passed, so the main view's 10 bytes must survive, and so
  // must the article's site data.
  ASSERT_TRUE(remove_paths_with_retry(temporary_cache_paths(article)).ok());
  stats = measure_browser_storage(profile, main_view);
  EXPECT_EQ(stats.http_bytes, 10u) << "the main view's cache is cleared by WebKit, not here";
  EXPECT_EQ(stats.site_data_bytes, 70u);
  // The profile still contains the link here, so this removal also shows that the link is deleted
  // without its target.
  ASSERT_TRUE(remove_path_with_retry(profile).ok());
  EXPECT_FALSE(fs::exists(profile));
  EXPECT_TRUE(fs::exists(fs::path(temp.path()) / "outside" / "big")) << "the link's target stays";
  EXPECT_EQ(measure_browser_storage(profile, main_view).site_data_bytes, 0u);
}

TEST(BrowserStorage, APathThatStaysIsTriedFiveTimesAndEveryPathOfAListIsTried) {
  // A name longer than the system allows fails every time, whoever runs the test (root too).
  TempFolder temp;
  // The error for an overlong name is not among those that count as already removed, so each
  // attempt fails and the full retry sequence runs.
  const fs::path stuck = fs::path(temp.path()) / std::string(300, 'n');
  write_bytes(fs::path(temp.path()) / "free" / "file", 3);
  std::vector<std::chrono::milliseconds> waits;
  // Records each wait instead of sleeping, so the test does not spend the real delays.
  Sleeper record = [&](std::chrono::milliseconds d) { waits.push_back(d); };
  // The removable folder stands between two failing entries, which proves that the list continues
  // after a failure.
  Status removed = remove_paths_with_retry({stuck, fs::path(temp.path()) / "free", stuck}, record);
  ASSERT_FALSE(removed.ok());
  EXPECT_THAT(removed.error().message, HasSubstr("failed to remove " + stuck.string() + ": "));
  // The separator appears only when a second message is joined to the first, so this shows that
  // both failures are reported.
  EXPECT_THAT(removed.error().message, HasSubstr("; failed to remove "));
  EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "free"));
  using std::chrono::milliseconds;
  EXPECT_THAT(
      std::vector<milliseconds>(waits.begin(), waits.begin() + 4),
      ElementsAre(milliseconds(40), milliseconds(90), milliseconds(180), milliseconds(320)));
  // Two stuck entries wait four times each; the folder removed at the first attempt adds no wait.
  EXPECT_EQ(waits.size(), 8u);
}

}  // namespace
}  // namespace kavri::cache
