/*
 * Checks both outcomes of the folder choice in a temporary tree holding one build layout and one
 * installed layout. No program file is ever created, since the function only takes the parent of
 * the path it is given.
 */
#include "platform/article_browser/extension_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_folder.h"

namespace kavri::platform {
namespace {

namespace fs = std::filesystem;

TEST(ArticleExtensionFolder, BesideTheProgramInABuildFolderElseTheInstalledLibraryFolder) {
  testing::TempFolder temp;
  // Starts with ".." so that the expected paths below also prove the result is normalized.
  const std::string installed = "../lib/kavri/web-extensions";
  fs::create_directories(temp.file("build/src/app"));
  fs::create_directories(temp.file("prefix/bin"));

  fs::create_directories(temp.file("build/src/app/kavri-web-extensions"));
  EXPECT_EQ(article_extension_folder_for(temp.file("build/src/app/kavri"), installed),
            temp.file("build/src/app/kavri-web-extensions"));
  // The installed library folder is never created: it is returned without checking that it exists.
  EXPECT_EQ(article_extension_folder_for(temp.file("prefix/bin/kavri"), installed),
            temp.file("prefix/lib/kavri/web-extensions"));

  // A plain file of that name is no extension folder.
  testing::write_test_file(temp.file("prefix/bin/kavri-web-extensions"), "");
  EXPECT_EQ(article_extension_folder_for(temp.file("prefix/bin/kavri"), installed),
            temp.file("prefix/lib/kavri/web-extensions"));
}

}  // namespace
}  // namespace kavri::platform
