// Not a test: runs a command on the network tests' slow path, to try the real
// program (or anything else) over it by hand. As root:
//
//   slow_network [--round-trip MS] [--lose-every N] [--reject HOW] [--relay-to PORT]
//                -- COMMAND [ARGUMENT…]
//
// The command runs in a network namespace of its own, where every packet on
// 127.0.0.1 (but TCP between two ports other than 3306) takes half the round
// trip each way and every N-th is lost.
// --reject answers connections to port 3306 with HOW (tcp-reset,
// icmp-port-unreachable, icmp-host-unreachable, …, as iptables' REJECT has
// them); --relay-to passes connections to 127.0.0.1:3306 on to
// 127.0.0.1:PORT of the host (the tests' MariaDB server, say). The exit code
// is the command's; 77 when this machine cannot make the path.
#include "tests/support/network_path.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr unsigned update_port = 3306;

int usage() {
    std::cerr << "usage: slow_network [--round-trip MS] [--lose-every N] [--reject HOW] "
                 "[--relay-to PORT] -- COMMAND [ARGUMENT...]\n";
    return 2;
}

unsigned number(const char* text) {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used);
    if (text[used] != '\0' || value > 1'000'000)
        throw std::invalid_argument(text);
    return static_cast<unsigned>(value);
}

int run(char** command) {
    pid_t pid = 0;
    if (const int error = ::posix_spawnp(&pid, command[0], nullptr, nullptr, command, environ)) {
        std::cerr << "slow_network: cannot run " << command[0] << ": " << std::strerror(error)
                  << '\n';
        return 127;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 127;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv) {
    unsigned round_trip_ms = 0;
    unsigned lose_every = 0;
    std::optional<std::string> reject;
    std::optional<unsigned> relay_to;
    int i = 1;
    try {
        for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
            const std::string_view option = argv[i];
            if (i + 1 >= argc)
                return usage();
            if (option == "--round-trip")
                round_trip_ms = number(argv[++i]);
            else if (option == "--lose-every")
                lose_every = number(argv[++i]);
            else if (option == "--reject")
                reject = argv[++i];
            else if (option == "--relay-to")
                relay_to = number(argv[++i]);
            else
                return usage();
        }
    } catch (const std::exception&) {
        return usage();
    }
    if (i + 1 >= argc)
        return usage();

    if (const std::optional<std::string> reason = netpath::enter_namespace()) {
        std::cerr << "slow_network: " << *reason << '\n';
        return 77;
    }
    try {
        std::unique_ptr<netpath::Relay> relay;
        if (relay_to)
            relay = std::make_unique<netpath::Relay>(update_port, *relay_to);
        if (reject) {
            netpath::iptables({"-A", "INPUT", "-p", "tcp", "--dport", std::to_string(update_port),
                               "-j", "REJECT", "--reject-with", *reject});
        }
        netpath::Delayer delayer(std::chrono::milliseconds(round_trip_ms) / 2);
        delayer.drop_every(lose_every);
        const int status = run(argv + i + 1);
        std::cerr << "slow_network: " << delayer.passed() << " packets passed, "
                  << delayer.dropped() << " lost\n";
        return status;
    } catch (const std::exception& e) {
        std::cerr << "slow_network: " << e.what() << '\n';
        return 1;
    }
}
