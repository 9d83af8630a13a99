// Not a test: plays a hostile update server on 127.0.0.1 for trying the real
// program against it. Serves one client after another until killed.
//   hostile_update_server CASE [PORT]      (PORT defaults to 3306)
// CASE: flood (rows as fast as the client takes them, 8 s), slow-flood (rows
// within the byte budget, 8 s), note-16mb, note-lines (a newer version whose
// note has line breaks), switch-password, switch-empty, switch-dialog, silent.
#include "tests/support/loopback.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace std::chrono_literals;
namespace wire = loopback::wire;

namespace {

void play(const std::string& name, loopback::Connection& c) {
    const std::atomic<bool> stopping{false};
    if (name == "silent") {
        c.closed_within(60s);
        return;
    }
    if (name.rfind("switch-", 0) == 0) {
        const std::string plugin = name == "switch-password" ? "password"
                                   : name == "switch-empty"  ? ""
                                                             : "dialog";
        if (c.send(wire::greeting()) && c.read_packet(3s) && c.send(wire::auth_switch(2, plugin)))
            c.closed_within(60s);
        return;
    }
    const auto sequence = loopback::answer_up_to_rows(c, loopback::update_columns());
    if (!sequence)
        return;
    const auto end = std::chrono::steady_clock::now() + 8s;
    if (name == "flood") {
        loopback::flood_rows(c, *sequence, stopping, 0us, end, end, end);
    } else if (name == "slow-flood") {
        loopback::flood_rows(c, *sequence, stopping, 20ms, end, end, end);
    } else if (name == "note-16mb") {
        loopback::send_big_note(c, *sequence, 16'000'000);
    } else if (name == "note-lines") {
        c.send(wire::row(*sequence, {"1", "1", "1.02", "line one\r\nline two\n\tthree",
                                     "https://example.org/quorvex"}));
        c.send(wire::eof(static_cast<std::uint8_t>(*sequence + 1)));
    }
    c.closed_within(10s);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CASE [PORT]\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const unsigned port =
        argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 3306;
    loopback::Listener listener(4, port);
    std::printf("listening on 127.0.0.1:%u\n", listener.port());
    std::fflush(stdout);
    for (;;) {
        const loopback::Socket socket = listener.accept(1000ms);
        if (socket != update::net::no_socket) {
            loopback::Connection connection(socket);
            play(name, connection);
        }
    }
}
