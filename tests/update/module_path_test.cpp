// Which client module a program run outside its installed folder loads: the
// one beside it in a build tree, but never one that another user could have
// planted there.
#include "generated/client_module.h"

#include "tests/support/print_by_name.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace {

// GoogleTest finds it beside the rows (argument-dependent lookup).
using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534; // nobody

std::string output_of(const fs::path& program) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(program.c_str(), "r"), ::pclose);
    if (!pipe)
        return "(not run)";
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr)
        out += buffer.data();
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

enum class Planted { OwnModule, OtherUsersModule, OtherUsersFolder, WritableByAll };

struct Case {
    const char* name;
    Planted how;
    bool loaded;
};

// Named in test names and messages; gtest would otherwise print the struct's
// bytes, padding included.
class ModulePath : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvex-module-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // A copy of a build tree: the program in <root>/app, the module in
        // <root>/<module folder>.
        fs::create_directories(root_ / "app");
        module_ = root_ / update::client_module::folder / update::client_module::file;
        fs::create_directories(module_.parent_path());
        fs::copy_file(QUORVEX_PROBE, root_ / "app" / "probe");
        fs::copy_file(QUORVEX_CLIENT_MODULE, module_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path root_;
    fs::path module_;
};

TEST_P(ModulePath, LoadsOnlyTheOwnersModule) {
    const Case& c = GetParam();
    if (c.how == Planted::OtherUsersModule || c.how == Planted::OtherUsersFolder) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving a file to another user needs root";
    }
    switch (c.how) {
    case Planted::OwnModule:
        break;
    case Planted::OtherUsersModule:
        ASSERT_EQ(::chown(module_.c_str(), kOtherUser, kOtherUser), 0);
        break;
    case Planted::OtherUsersFolder:
        ASSERT_EQ(::chown(module_.parent_path().c_str(), kOtherUser, kOtherUser), 0);
        break;
    case Planted::WritableByAll:
        ASSERT_EQ(::chmod(module_.c_str(), 0666), 0);
        break;
    }
    const std::string found = output_of(root_ / "app" / "probe");
    EXPECT_EQ(found, c.loaded ? module_.string() : std::string{});
}

INSTANTIATE_TEST_SUITE_P(
    BuildTreeCopy, ModulePath,
    ::testing::Values(Case{"own_module", Planted::OwnModule, true},
                      Case{"other_users_module", Planted::OtherUsersModule, false},
                      Case{"other_users_folder", Planted::OtherUsersFolder, false},
                      Case{"writable_by_all", Planted::WritableByAll, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
