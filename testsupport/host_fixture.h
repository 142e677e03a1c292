// A fresh host root in a temporary folder for one test, removed afterwards.
#pragma once

#include <string>

#include <gtest/gtest.h>

// Makes the root, points ZELT_HOST_ROOT at it and lays out the machine.
class TempHostRoot {
 public:
  TempHostRoot();
  ~TempHostRoot();
  TempHostRoot(const TempHostRoot&) = delete;
  TempHostRoot& operator=(const TempHostRoot&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a Windows path inside this root.
  std::string Host(const std::u16string& winPath) const;

 private:
  static void ResetProcessState();
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Fixture base: every test gets its own host root.
class HostTest : public ::testing::Test {
 protected:
  TempHostRoot root_;
};

// Folder of the build tree (modules/ holds the stand-in plug-ins).
std::string TestBuildDir();
