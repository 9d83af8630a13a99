// Which client module a program run outside its installed folder loads: the
// one beside it in a build tree, but never one that another user could have
// planted there or swapped in, and never a file that would crash the
// program while loading. Each case runs a probe program (module_path_probe)
// from a copy of a build tree, so that each starts with nothing loaded.
#include "generated/client_module.h"
#include "tests/support/loopback.h"

#include "tests/support/print_by_name.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

namespace {

// GoogleTest finds it beside the rows (argument-dependent lookup).
using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534; // nogroup

struct ProbeRun {
    std::string out;
    int status = -1;
};

// The program's standard output, without the last line break, and its exit
// status as waitpid gives it.
ProbeRun run(const std::string& command) {
    ProbeRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return r;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        r.out += buffer.data();
    r.status = ::pclose(pipe);
    if (!r.out.empty() && r.out.back() == '\n')
        r.out.pop_back();
    return r;
}

bool exited_cleanly(const ProbeRun& r) {
    return WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
}

// Where the last loadable segment of a 64-bit ELF file ends in the file; 0
// when the file cannot be read so.
std::uintmax_t end_of_loadable_segments(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header))
        return 0;
    std::uintmax_t end = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment))
            return 0;
        if (segment.p_type == PT_LOAD)
            end = std::max<std::uintmax_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

// Cuts the module's last byte of its loadable segments.
void truncate_into_segments(const fs::path& module) {
    const std::uintmax_t end = end_of_loadable_segments(module);
    ASSERT_GT(end, 0U) << module;
    fs::resize_file(module, end - 1);
}

// A copy of a build tree in a folder of its own under /tmp: the probe in
// <root>/app, the module in <root>/<module folder>.
class TreeCopy : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvex-module-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "app");
        module_ = root_ / update::client_module::folder / update::client_module::file;
        fs::create_directories(module_.parent_path());
        fs::copy_file(QUORVEX_PROBE, probe());
        fs::copy_file(QUORVEX_CLIENT_MODULE, module_);
        mark_ = root_ / "mark";
        ASSERT_EQ(::setenv("QUORVEX_PLANTED_MARK", mark_.c_str(), 1), 0);
    }
    void TearDown() override {
        ::unsetenv("QUORVEX_PLANTED_MARK");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path probe() const { return root_ / "app" / "probe"; }
    // What the probe prints when it loads the module, or loads none.
    std::string loaded() const { return module_.string() + "\nloaded"; }
    static std::string none() { return "\nnone"; }

    fs::path root_;
    fs::path module_;
    fs::path mark_; // made by the planted library whenever it is loaded
};

// ------------------------------------------------ owners, modes and links

enum class Planted {
    OwnModule,
    OtherUsersModule,
    OtherUsersFolder,
    WritableByAll,
    GroupWritable,
    GroupWritableByRoot,
    GroupWritableFolder,
    FolderAboveWritableByAll,
    FolderAboveStickyAndWritableByAll,
    FolderIsALink,
    ModuleIsALink,
    Truncated,
    HeadersOnly,
    Empty,
    Garbage,
};

struct Case {
    const char* name;
    Planted how;
    bool needs_root; // giving a file to another user or group
    bool loaded;
};

// Named in test names and messages; gtest would otherwise print the struct's
// bytes, padding included.
class ModulePath : public TreeCopy, public ::testing::WithParamInterface<Case> {};

TEST_P(ModulePath, LoadsOnlyTheOwnersWholeModule) {
    const Case& c = GetParam();
    if (c.needs_root && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user or group needs root";
    const fs::path folder = module_.parent_path();
    const fs::path above = folder.parent_path();
    const auto size = fs::file_size(module_);
    switch (c.how) {
    case Planted::OwnModule:
        break;
    case Planted::OtherUsersModule:
        ASSERT_EQ(::chown(module_.c_str(), kOtherUser, kOtherGroup), 0);
        break;
    case Planted::OtherUsersFolder:
        ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
        break;
    case Planted::WritableByAll:
        ASSERT_EQ(::chmod(module_.c_str(), 0666), 0);
        break;
    case Planted::GroupWritable:
        ASSERT_EQ(::chown(module_.c_str(), static_cast<uid_t>(-1), kOtherGroup), 0);
        ASSERT_EQ(::chmod(module_.c_str(), 0664), 0);
        break;
    case Planted::GroupWritableByRoot:
        ASSERT_EQ(::chown(module_.c_str(), static_cast<uid_t>(-1), 0), 0);
        ASSERT_EQ(::chmod(module_.c_str(), 0664), 0);
        break;
    case Planted::GroupWritableFolder:
        ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), kOtherGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
        break;
    case Planted::FolderAboveWritableByAll:
        ASSERT_EQ(::chmod(above.c_str(), 0777), 0);
        break;
    case Planted::FolderAboveStickyAndWritableByAll:
        ASSERT_EQ(::chmod(above.c_str(), 01777), 0);
        break;
    case Planted::FolderIsALink:
        fs::rename(folder, fs::path(folder.string() + ".real"));
        fs::create_directory_symlink(folder.filename().string() + ".real", folder);
        break;
    case Planted::ModuleIsALink:
        fs::rename(module_, fs::path(module_.string() + ".real"));
        fs::create_symlink(module_.filename().string() + ".real", module_);
        break;
    case Planted::Truncated:
        truncate_into_segments(module_);
        break;
    case Planted::HeadersOnly:
        fs::resize_file(module_, 4096);
        break;
    case Planted::Empty:
        fs::resize_file(module_, 0);
        break;
    case Planted::Garbage: {
        std::ofstream out(module_, std::ios::binary | std::ios::trunc);
        out << "\x7f"
               "ELF"
            << std::string(size, '\xA5');
        break;
    }
    }
    const ProbeRun r = run(probe().string());
    EXPECT_TRUE(exited_cleanly(r)) << "status " << r.status;
    EXPECT_EQ(r.out, c.loaded ? loaded() : none());
}

INSTANTIATE_TEST_SUITE_P(
    BuildTreeCopy, ModulePath,
    ::testing::Values(
        Case{"own_module", Planted::OwnModule, false, true},
        Case{"other_users_module", Planted::OtherUsersModule, true, false},
        Case{"other_users_folder", Planted::OtherUsersFolder, true, false},
        Case{"writable_by_all", Planted::WritableByAll, false, false},
        Case{"group_writable", Planted::GroupWritable, true, false},
        Case{"group_writable_by_root", Planted::GroupWritableByRoot, true, true},
        Case{"group_writable_folder", Planted::GroupWritableFolder, true, false},
        Case{"folder_above_writable_by_all", Planted::FolderAboveWritableByAll, false, false},
        // Like /tmp: others may add entries, but not replace the owner's.
        Case{"folder_above_sticky", Planted::FolderAboveStickyAndWritableByAll, false, true},
        Case{"folder_is_a_link", Planted::FolderIsALink, false, false},
        Case{"module_is_a_link", Planted::ModuleIsALink, false, false},
        // A damaged module is left alone, silently, instead of crashing the
        // program while loading it: one cut in its headers' segments ends
        // the loader with SIGBUS.
        Case{"truncated", Planted::Truncated, false, false},
        Case{"headers_only", Planted::HeadersOnly, false, false},
        Case{"empty", Planted::Empty, false, false},
        Case{"garbage", Planted::Garbage, false, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------- check, then load

// The module that is loaded is the file that was checked: a path swapped
// between the check and the load (here by the probe itself, at exactly that
// point) leads the loader nowhere new.
TEST_F(TreeCopy, SwappedPathIsNeverLoaded) {
    const fs::path planted = root_ / "planted";
    fs::create_directories(planted);
    fs::copy_file(QUORVEX_PLANTED, planted / update::client_module::file);

    // The planted library leaves its mark when it is loaded, also by the
    // update check, whose checks it passes here as the owner's module.
    {
        const fs::path genuine = root_ / "genuine.so";
        fs::rename(module_, genuine);
        fs::copy_file(QUORVEX_PLANTED, module_);
        const ProbeRun control = run(probe().string());
        EXPECT_EQ(control.out, module_.string() + "\nnone"); // no table of functions in it
        ASSERT_TRUE(fs::exists(mark_)) << "the planted library leaves no mark when loaded";
        fs::remove(mark_);
        fs::remove(module_);
        fs::rename(genuine, module_);
    }

    const ProbeRun r = run(probe().string() + " swap " + planted.string());
    EXPECT_TRUE(exited_cleanly(r)) << "status " << r.status;
    ASSERT_TRUE(fs::is_symlink(module_.parent_path())) << "the probe did not swap the folder";
    EXPECT_EQ(r.out, loaded());
    EXPECT_FALSE(fs::exists(mark_)) << "the swapped-in library was loaded";
}

// ------------------------------------------------ before connecting

// Counts the connections a listener gets while the probe runs, closing each.
class Counter {
public:
    Counter()
        : thread_([this] {
              while (!stop_)
                  take(50ms);
          }) {}
    ~Counter() { finish(); }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;
    unsigned port() const { return listener_.port(); }
    // Stops listening for more and counts what is still waiting too.
    int finish() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            while (take(0ms)) {
            }
        }
        return connections_;
    }

private:
    bool take(std::chrono::milliseconds wait) {
        loopback::Socket socket = listener_.accept(wait);
        if (socket == update::net::no_socket)
            return false;
        ++connections_;
        update::net::close(socket);
        return true;
    }

    loopback::Listener listener_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

struct ConnectCase {
    const char* name;
    Planted how; // OwnModule, Empty or Truncated
    bool connects;
};

class ConnectsOnlyWithModule : public TreeCopy,
                               public ::testing::WithParamInterface<ConnectCase> {};

// Without a module that can be loaded the check does not connect at all: the
// server never sees a connection dropped before the log-in.
TEST_P(ConnectsOnlyWithModule, DecidesBeforeConnecting) {
    const ConnectCase& c = GetParam();
    if (c.how == Planted::Empty)
        fs::remove(module_);
    else if (c.how == Planted::Truncated)
        truncate_into_segments(module_);
    Counter server;
    const ProbeRun r = run(probe().string() + " check " + std::to_string(server.port()));
    EXPECT_TRUE(exited_cleanly(r)) << "status " << r.status;
    EXPECT_EQ(server.finish(), c.connects ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    BuildTreeCopy, ConnectsOnlyWithModule,
    ::testing::Values(ConnectCase{"usable_module", Planted::OwnModule, true},
                      ConnectCase{"no_module", Planted::Empty, false},
                      ConnectCase{"truncated_module", Planted::Truncated, false}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------ the environment

// The client library loads the plugins that LIBMYSQL_PLUGINS names from the
// folder that MARIADB_PLUGIN_DIR (or LIBMYSQL_PLUGIN_DIR) names while it
// initialises. The update check loads none of them.
TEST_F(TreeCopy, EnvironmentPluginsAreNotLoaded) {
    const fs::path plugins = root_ / "plugins";
    fs::create_directories(plugins);
    fs::copy_file(QUORVEX_PLANTED, plugins / "quorvex_planted.so");
    // The library does load it when it is named so, as the first row shows.
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "the update check" : "the library on its own");
        fs::remove(mark_);
        Counter server;
        const std::string environment =
            "LIBMYSQL_PLUGINS=quorvex_planted MARIADB_PLUGIN_DIR=" + plugins.string() +
            " LIBMYSQL_PLUGIN_DIR=" + plugins.string() + " ";
        const ProbeRun r =
            cleared
                ? run(environment + probe().string() + " check " + std::to_string(server.port()))
                : run(environment + QUORVEX_PLUGIN_PROBE);
        EXPECT_TRUE(exited_cleanly(r)) << "status " << r.status;
        if (cleared) {
            // The check reached the server, so it went on to load the library
            // and initialise it.
            EXPECT_EQ(server.finish(), 1);
            EXPECT_EQ(r.out, loaded());
            EXPECT_FALSE(fs::exists(mark_)) << "the plugin the environment names was loaded";
        } else {
            EXPECT_TRUE(fs::exists(mark_)) << "the library loaded no plugin of the environment";
        }
    }
}

} // namespace
