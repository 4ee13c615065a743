/*
 * Puts folders to check_database_folder_rules and compares the answer with the exact refusal text,
 * or "ok" when the folder is accepted. The folders are real ones in a temporary folder, while the
 * drive, the executable path and the environment come from the fakes. A folder without an answer
 * of its own counts as lying on a fixed drive and not at its root, so each test sets only what
 * should differ.
 */
#include "database_storage/folder_rules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_folder.h"
#include "database_storage/tests/fake_placement.h"

namespace kavri::storage {
namespace {

using kavri::testing::TempFolder;
using testing::FakePlacement;

constexpr const char* kNetwork = "Сетевая папка не подходит для рабочей базы SQLite.";
constexpr const char* kRoot = "Нельзя хранить базу непосредственно в корне диска.";
constexpr const char* kInstall = "Папка установки программы не подходит для пользовательской базы.";
constexpr const char* kOneDrive =
    "Папка синхронизации OneDrive не подходит для рабочей базы. Используйте обычную локальную "
    "папку.";
constexpr const char* kNotFixed =
    "Съёмные и сетевые диски не подходят для постоянно открытой базы SQLite.";
constexpr const char* kUndetermined = "Не удалось определить локальный диск выбранной папки.";

class FolderRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"opt/kavri/bin", "opt/kavri-data", "home/OneDrive/docs", "home/work"}) {
      std::filesystem::create_directories(temp_.file(sub));
    }
    // Only the path is set; no executable file is created there.
    fake_.roots.executable = temp_.file("opt/kavri/bin/kavri");
  }

  std::string check(const std::string& folder) {
    Status status = check_database_folder_rules(folder, fake_.roots, fake_.drives, fake_.files);
    return status.ok() ? "ok" : status.error().message;
  }

  TempFolder temp_;
  FakePlacement fake_;
};

TEST_F(FolderRulesTest, RefusesFoldersInTheOrderOfTheRules) {
  // The installation folder is the executable's parent; a network drive is refused first.
  fake_.drives.answers[temp_.file("opt/kavri/bin")] = FolderDrive{DriveKind::kNetwork, true};
  // This folder breaks three rules at once: network drive, volume root and installation folder.
  // The text returned shows which one is checked first.
  EXPECT_EQ(check(temp_.file("opt/kavri/bin")), kNetwork);
  // The fake has no entry for "/" and its fallback says it is not a root, so this refusal comes
  // from the path itself; the next one comes from the classifier's flag.
  EXPECT_EQ(check("/"), kRoot);
  fake_.drives.answers[temp_.file("home")] = FolderDrive{DriveKind::kFixed, true};
  EXPECT_EQ(check(temp_.file("home")), kRoot);
  // Without its entry the folder is on a fixed drive again, which leaves only the installation
  // rule to refuse it.
  fake_.drives.answers.clear();
  EXPECT_EQ(check(temp_.file("opt/kavri/bin")), kInstall);
  EXPECT_EQ(check(temp_.file("opt/kavri/bin/plugins")), kInstall);
  EXPECT_EQ(check(temp_.file("opt/kavri-data")), "ok");
  EXPECT_EQ(check(temp_.file("home/work")), "ok");
}

TEST_F(FolderRulesTest, RefusesFoldersInsideAnyOneDriveFolderThatExists) {
  // This folder does not exist; it must be passed over without ending the search, so that the
  // second variable still counts.
  fake_.roots.variables["OneDrive"] = temp_.file("gone");
  fake_.roots.variables["OneDriveCommercial"] = temp_.file("home/OneDrive");
  EXPECT_EQ(check(temp_.file("home/OneDrive/docs")), kOneDrive);
  EXPECT_EQ(check(temp_.file("home/work")), "ok");
}

TEST_F(FolderRulesTest, AcceptsOnlyFixedDrives) {
  const std::string folder = temp_.file("home/work");
  // The network kind is left out because it is refused with a text of its own.
  for (DriveKind kind :
       {DriveKind::kRemovable, DriveKind::kOptical, DriveKind::kRamDisk, DriveKind::kUnknown}) {
    fake_.drives.answers[folder] = FolderDrive{kind, false};
    EXPECT_EQ(check(folder), kNotFixed) << static_cast<int>(kind);
  }
  // A file system that no block device holds is no drive.
  fake_.drives.answers[folder] = FolderDrive{DriveKind::kNoDevice, false};
  EXPECT_EQ(check(folder), "Выберите папку на локальном фиксированном диске.");
  fake_.drives.answers[folder] = std::nullopt;
  EXPECT_EQ(check(folder), kUndetermined);
  // The fake would call this folder fixed, so the refusal is due to the relative path and not to
  // the classifier's answer.
  EXPECT_EQ(check("relative/folder"), kUndetermined);
}

TEST_F(FolderRulesTest, SkipsTheInstallationRuleWhenTheExecutableIsUnknown) {
  // The same folder is refused as the installation folder while the executable's path is known.
  fake_.roots.executable.reset();
  EXPECT_EQ(check(temp_.file("opt/kavri/bin")), "ok");
}

}  // namespace
}  // namespace kavri::storage
