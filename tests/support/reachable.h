#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/sandbox.h"

// Another uid must reach the sandbox, as the panel's user reaches
// /home/tovik on a real machine; a checkout below a folder only its owner
// may enter (mktemp -d makes one) would stop it at its door. For the run of
// a suite whose tests run programs as another uid, every folder above the
// sandbox lets others pass (o+x, not read); each gets its own mode back at
// the end. Register it with ::testing::AddGlobalTestEnvironment.
class SandboxReachable : public ::testing::Environment {
  public:
    void SetUp() override {
        namespace fs = std::filesystem;
        for (fs::path dir = fs::path(sandbox::Root()).parent_path(); !dir.empty();
             dir = dir.parent_path()) {
            struct stat st {};
            if (::stat(dir.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH) &&
                ::chmod(dir.c_str(), (st.st_mode & 07777) | S_IXOTH) == 0)
                opened_.emplace_back(dir, st.st_mode & 07777);
            if (dir == dir.root_path()) break;
        }
    }
    void TearDown() override {
        for (const auto& [dir, mode] : opened_)
            ::chmod(dir.c_str(), mode);
        opened_.clear();
    }

  private:
    std::vector<std::pair<std::filesystem::path, mode_t>> opened_;
};
