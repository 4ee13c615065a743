// Test support: placement services over a temporary folder, with the default database folder
// (data/ru.kavri.app) and a folder to choose (chosen) made and known by their canonical paths.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/result.h"
#include "base/testing/temp_folder.h"
#include "database_storage/tests/fake_placement.h"

namespace kavri::storage::testing {

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.roots.roaming = temp_.file("data");
    std::filesystem::create_directories(temp_.file("data/ru.kavri.app"));
    std::filesystem::create_directories(temp_.file("chosen"));
    home_ = std::filesystem::canonical(temp_.file("data/ru.kavri.app")).string();
    chosen_ = std::filesystem::canonical(temp_.file("chosen")).string();
  }

  // A command's answer, or its error text after "error: ".
  static std::string answer(const Result<std::string>& result) {
    return result.ok() ? result.value() : "error: " + result.error().message;
  }

  kavri::testing::TempFolder temp_;
  FakePlacement fake_;
  std::string home_;    // the default folder
  std::string chosen_;  // another folder
};

}  // namespace kavri::storage::testing
