// The build step that embeds the page refuses folders it cannot embed whole, with a message and
// without leaving a source behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/testing/temp_folder.h"

namespace kavri::app {
namespace {

using kavri::testing::TempFolder;
using kavri::testing::write_test_file;
using ::testing::HasSubstr;

// An exit code of -1 means that there was no normal exit: the pipe could not be opened or the
// process ended by a signal.
struct EmbedRun {
  int exit_code = -1;
  std::string output;
};

// Runs the tool through the shell and gathers both of its output streams. The single quotes keep
// each argument whole, even "a;b" or an empty one, but a path with a single quote in it would
// break the command.
EmbedRun embed(const std::string& folder, const std::string& output, const std::string& function) {
  const std::string command =
      "'" KAVRI_EMBED_PAGE "' '" + folder + "' '" + output + "' '" + function + "' 2>&1";
  EmbedRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  // Called only after the output is read to its end, because it closes the pipe and the rest of
  // the message would be lost.
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(EmbedPage, RefusesFoldersItCannotEmbedWhole) {
  TempFolder outside;
  write_test_file(outside.file("secret.txt"), "outside the page");
  // The lambdas capture nothing, which lets them convert to plain function pointers. Each one
  // turns an empty page folder into one that must be refused.
  const struct {
    const char* name;
    void (*prepare)(const std::string& page, const std::string& outside);
    std::string_view message;
  } cases[] = {
      {"no index",
       [](const std::string& page, const std::string&) { write_test_file(page + "/a.js", "1"); },
       "has no index.html"},
      {"link to a file outside",
       [](const std::string& page, const std::string& outside) {
         write_test_file(page + "/index.html", "<p>");
         std::filesystem::create_symlink(outside + "/secret.txt", page + "/secret.txt");
       },
       "is a link"},
      {"link to a folder outside",
       [](const std::string& page, const std::string& outside) {
         write_test_file(page + "/index.html", "<p>");
         std::filesystem::create_directory_symlink(outside, page + "/more");
       },
       "is a link"},
      {"not a folder",
       [](const std::string& page, const std::string&) { std::filesystem::remove_all(page); },
       "is not a folder"},
  };
  for (const auto& c : cases) {
    TempFolder work;
    // The page is a subfolder, so the output file lies beside it and is not itself part of the
    // page.
    const std::string page = work.file("page");
    std::filesystem::create_directory(page);
    c.prepare(page, outside.path());
    const EmbedRun run = embed(page, work.file("out.cpp"), "assets");
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_THAT(run.output, HasSubstr(c.message)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(work.file("out.cpp"))) << c.name;
    // The temporary name must be gone too, not just the final one.
    EXPECT_FALSE(std::filesystem::exists(work.file("out.cpp.partial"))) << c.name;
  }
}

TEST(EmbedPage, FunctionNameMustBeAnIdentifier) {
  TempFolder work;
  write_test_file(work.file("index.html"), "<p>");
  for (const std::string name : {"", "1st", "a-b", "a;b"}) {
    EXPECT_EQ(embed(work.path(), work.file("out.cpp"), name).exit_code, 2) << name;
  }
  // The same folder succeeds with a valid name, so the failures above were due to the name alone.
  // They exit with 2, unlike the 1 of a refused folder.
  EXPECT_EQ(embed(work.path(), work.file("out.cpp"), "page_files").exit_code, 0);
}

}  // namespace
}  // namespace kavri::app
