/*
 * Passes the update check's traffic through a slowed network in a network namespace of the test
 * process's own. enter_namespace() must come first: it keeps a handle on the host's namespace,
 * moves the calling thread into a new one, brings its loopback up and checks that iptables can
 * queue packets there. Delayer appends iptables rules that send loopback packets to a netfilter
 * queue; its thread holds each packet for the one-way delay, or drops every n-th, before letting
 * it through. Relay accepts connections in the test's namespace and copies bytes both ways to a
 * port in the host's namespace. Each of them runs one thread, which its destructor stops by
 * writing a byte to a pipe and then joins.
 */
#include "tests/support/network_path.h"

#include "update/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netfilter.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libnetfilter_queue/libnetfilter_queue.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>

// posix_spawnp is handed the test's own environment, so its PATH is the one used to find iptables.
extern char** environ;

namespace netpath {
namespace {

using steady = std::chrono::steady_clock;

// The host's network namespace, kept open by enter_namespace() for the relay.
int host_namespace = -1;

// The queue the delayer reads; each process has a namespace of its own, so
// one number serves every test.
constexpr unsigned queue_number = 0;

// A loopback packet passes the OUTPUT chain once on its way out through lo. Each direction of a
// connection is therefore queued once, and a round trip waits for the one-way delay twice.
const std::vector<std::string> queue_rule = {
    "OUTPUT", "-o", "lo", "-j", "NFQUEUE", "--queue-num", std::to_string(queue_number)};

// Put before queue_rule: TCP between two ports other than the update
// server's is let through at once. That is the update check's own
// connection between its session and the client library, which stays inside
// the machine however far the server is.
const std::vector<std::string> in_machine_rule = {
    "OUTPUT", "-o",        "lo", "-p",      "tcp",
    "-m",     "multiport", "!",  "--ports", std::to_string(update::server::port),
    "-j",     "ACCEPT"};

// errno is read right here, so callers must build this text before any other call can change errno
// (as Relay's constructor does before close).
std::string error_text(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The exit status of iptables with these arguments (-w: wait for the lock
// other iptables runs on this machine may hold), or -1 when it did not run.
int run_iptables(const std::vector<std::string>& arguments) {
    // For example, {"-D", "OUTPUT", …} becomes the argv "iptables -w -D OUTPUT …".
    std::vector<std::string> words = {"iptables", "-w"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // argv points into the strings held by `words`, so `words` has to outlive the spawn call.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A failed spawn returns -1, which enter_namespace() reports as iptables being absent.
    if (::posix_spawnp(&pid, "iptables", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child that was ended by a signal also gives -1, the same as one that never ran.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For example, with_action("-A", queue_rule) gives {"-A", "OUTPUT", "-o", "lo", "-j", "NFQUEUE",
// "--queue-num", "0"}.
std::vector<std::string> with_action(const char* action, const std::vector<std::string>& rule) {
    std::vector<std::string> arguments = {action};
    arguments.insert(arguments.end(), rule.begin(), rule.end());
    return arguments;
}

// O_CLOEXEC keeps the pipe's ends out of the iptables processes spawned later.
void make_pipe(int (&fds)[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(error_text("pipe2"));
}

// Each end is set to -1 after closing, so a second call does nothing.
void close_pipe(int (&fds)[2]) {
    for (int& fd : fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void set_no_delay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in loopback_address(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

std::optional<std::string> enter_namespace() {
    if (::geteuid() != 0)
        return "needs root: a network namespace and iptables rules in it";
    // The host's namespace is opened before unshare, because afterwards /proc/self/ns/net names
    // the new one. Relay's thread later joins the host's namespace again through this handle.
    host_namespace = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (host_namespace < 0)
        return error_text("cannot open /proc/self/ns/net");
    // Only the calling thread moves to the new namespace. Threads started after this, such as the
    // Delayer's and the Relay's, begin in it too.
    if (::unshare(CLONE_NEWNET) != 0)
        return error_text("no network namespace of our own (unshare)");

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return error_text("socket");
    // A new namespace's lo starts down. Its flags are read, IFF_UP is added, and the flags are
    // written back. The comma expression only writes when the read succeeded.
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP),
                     ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    ::close(fd);
    if (!up)
        return error_text("cannot bring the namespace's loopback up");

    // A probe: the queue rule is added and removed again at once. -1 means iptables could not be
    // started; any other failure means the NFQUEUE target is missing.
    const int added = run_iptables(with_action("-A", queue_rule));
    if (added < 0)
        return "no iptables (Debian package iptables)";
    if (added != 0 || run_iptables(with_action("-D", queue_rule)) != 0)
        return "iptables cannot queue packets to user space here (NFQUEUE target)";
    return std::nullopt;
}

// Unlike run_iptables, this throws on any status other than 0, and the message carries the whole
// command line.
void iptables(const std::vector<std::string>& arguments) {
    std::string command = "iptables";
    for (const std::string& a : arguments)
        command += " " + a;
    const int status = run_iptables(arguments);
    if (status != 0)
        throw std::runtime_error(command + " failed (" + std::to_string(status) + ")");
}

// ------------------------------------------------------------------ Delayer

struct Delayer::Queue {
    // A packet left in the kernel's queue without a verdict, and the time at which it may go on.
    struct Held {
        std::uint32_t id;
        steady::time_point due;
    };

    nfq_handle* handle = nullptr;
    nfq_q_handle* queue = nullptr;
    std::deque<Held> held; // in the order queued; each waits for the one before
    // Gives on_packet access to the Delayer's delay and its counters.
    Delayer* owner = nullptr;

    // The queue is destroyed before its handle is closed, because the queue was created through
    // that handle.
    ~Queue() {
        if (queue != nullptr)
            nfq_destroy_queue(queue);
        if (handle != nullptr)
            nfq_close(handle);
    }

    // Called from nfq_handle_packet on the Delayer's thread, once for each packet read from the
    // netlink socket.
    static int on_packet(nfq_q_handle* queue, nfgenmsg*, nfq_data* data, void* self) {
        auto& q = *static_cast<Queue*>(self);
        const nfqnl_msg_packet_hdr* header = nfq_get_msg_packet_hdr(data);
        if (header == nullptr)
            return 0;
        const std::uint32_t id = ntohl(header->packet_id);
        Delayer& d = *q.owner;
        // `count` starts at 1 after drop_every(). With every = 3, the 3rd, 6th, 9th … packets are
        // dropped; with every = 0, none are.
        const unsigned every = d.drop_every_;
        const unsigned count = ++d.counted_;
        if (every != 0 && count % every == 0) {
            ++d.dropped_;
            return nfq_set_verdict(queue, id, NF_DROP, 0, nullptr);
        }
        // The delay is read when the packet arrives, so changing it affects later packets only. No
        // verdict is given yet: the kernel keeps the packet until pass().
        q.held.push_back({id, steady::now() + std::chrono::microseconds(d.one_way_us_.load())});
        return 0;
    }

    void pass(std::uint32_t id) { nfq_set_verdict(queue, id, NF_ACCEPT, 0, nullptr); }
};

Delayer::Delayer(std::chrono::milliseconds one_way) : one_way_us_(to_us(one_way)) {
    auto queue = std::make_unique<Queue>();
    queue->owner = this;
    queue->handle = nfq_open();
    if (queue->handle == nullptr)
        throw std::runtime_error(error_text("nfq_open"));
    // The Queue is passed to the library as its callback data; its address stays fixed because it
    // lives on the heap behind the unique_ptr.
    queue->queue = nfq_create_queue(queue->handle, queue_number, &Queue::on_packet, queue.get());
    if (queue->queue == nullptr)
        throw std::runtime_error(error_text("nfq_create_queue"));
    // The packet's id is all the delayer needs.
    if (nfq_set_mode(queue->queue, NFQNL_COPY_META, 0) < 0)
        throw std::runtime_error(error_text("nfq_set_mode"));
    // Asks for a 1 MiB (1u << 20 bytes) netlink receive buffer; the result is not checked.
    nfnl_rcvbufsiz(nfq_nfnlh(queue->handle), 1u << 20);
    make_pipe(stop_pipe_);
    try {
        // The in-machine rule is appended first so that it comes before the queue rule, and
        // iptables tries rules in order. If either append throws, the pipe is closed here and the
        // Queue is freed by its unique_ptr.
        iptables(with_action("-A", in_machine_rule));
        iptables(with_action("-A", queue_rule));
    } catch (...) {
        close_pipe(stop_pipe_);
        throw;
    }
    // queue_ is set before the thread starts, because run() dereferences it immediately.
    queue_ = std::move(queue);
    thread_ = std::thread([this] { run(); });
}

Delayer::~Delayer() {
    // Packets stop coming first; those held are then passed on.
    try {
        iptables(with_action("-D", queue_rule));
        iptables(with_action("-D", in_machine_rule));
    } catch (const std::exception&) {
        // The namespace, and the rule with it, ends with the process.
    }
    // The byte wakes run() out of poll; only after join are the pipe's ends closed.
    const char stop = 's';
    [[maybe_unused]] const auto written = ::write(stop_pipe_[1], &stop, 1);
    thread_.join();
    close_pipe(stop_pipe_);
}

// The count restarts, so with n = 4 the 4th packet queued after this call is the first one
// dropped.
void Delayer::drop_every(unsigned n) {
    counted_ = 0;
    drop_every_ = n;
}

void Delayer::run() {
    Queue& q = *queue_;
    const int fd = nfq_fd(q.handle);
    std::array<char, 65536> buffer{};
    for (;;) {
        // With nothing held, poll waits without a time limit, until a packet or the stop byte
        // arrives.
        int timeout = -1;
        if (!q.held.empty()) {
            const auto left = q.held.front().due - steady::now();
            // Rounded up: a packet is never passed on early.
            timeout = static_cast<int>(
                std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        // Slot 0 is the netlink socket, slot 1 is the stop pipe.
        std::array<pollfd, 2> fds = {{{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}}};
        ::poll(fds.data(), fds.size(), timeout);
        // A stop request ends the loop even when packets are waiting on the netlink socket.
        if (fds[1].revents != 0)
            break;
        if ((fds[0].revents & POLLIN) != 0) {
            // MSG_DONTWAIT: at most one netlink message is read on each wake-up, without blocking.
            // nfq_handle_packet passes it to on_packet.
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0)
                nfq_handle_packet(q.handle, buffer.data(), static_cast<int>(n));
        }
        const auto now = steady::now();
        // Packets go on strictly from the front of the queue. A packet that is due waits behind an
        // earlier one that is not yet due, which keeps their order.
        while (!q.held.empty() && q.held.front().due <= now) {
            q.pass(q.held.front().id);
            q.held.pop_front();
            ++passed_;
        }
    }
    // On stop, packets still held are let through at once instead of being left in the kernel
    // queue.
    for (const Queue::Held& h : q.held)
        q.pass(h.id);
    q.held.clear();
}

// -------------------------------------------------------------------- Relay

Relay::Relay(unsigned port, unsigned host_port) : host_port_(host_port) {
    // run() has to return to the host's namespace, so enter_namespace() must already have saved
    // it.
    if (host_namespace < 0)
        throw std::runtime_error("Relay: enter_namespace() first");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error(error_text("socket"));
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The listener is made on the constructor's thread, so it listens in the test's namespace; it
    // allows up to 8 pending connections.
    const sockaddr_in address = loopback_address(port);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        // The message is built before close, which may change errno.
        const std::string message =
            error_text("relay: listen on 127.0.0.1:" + std::to_string(port));
        ::close(listener_);
        throw std::runtime_error(message);
    }
    make_pipe(stop_pipe_);
    // The thread starts only after the listener and the pipe exist, because run() polls both.
    thread_ = std::thread([this] { run(); });
}

// The stop byte wakes poll; the pipe and the listener are closed only after join, once run() no
// longer uses them.
Relay::~Relay() {
    const char stop = 's';
    [[maybe_unused]] const auto written = ::write(stop_pipe_[1], &stop, 1);
    thread_.join();
    close_pipe(stop_pipe_);
    ::close(listener_);
}

// Called only from run(), after setns, so the socket and the connection are made in the host's
// namespace. The connect call blocks until it succeeds or fails; -1 on any failure.
int Relay::connect_in_host_namespace() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = loopback_address(host_port_);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    set_no_delay(fd);
    return fd;
}

void Relay::run() {
    // A socket belongs to the namespace of the thread that made it: from here
    // on this thread makes its sockets in the host's, while the listener and
    // the connections it accepts stay in the test's.
    if (::setns(host_namespace, CLONE_NEWNET) != 0)
        return;

    struct Pair {
        std::array<int, 2> fd;       // the client's side, the server's side
        std::array<bool, 2> ended{}; // no more bytes come from that side
    };
    std::vector<Pair> pairs;
    std::array<char, 65536> buffer{};

    for (;;) {
        // Slot 0 is the stop pipe and slot 1 the listener. Each pair then takes two slots, at 2 +
        // 2i + side. A side that has ended is given fd -1, which poll skips, so the slots stay
        // lined up with pairs.
        std::vector<pollfd> fds = {{stop_pipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair& p : pairs) {
            for (int side = 0; side < 2; ++side)
                fds.push_back({p.ended[side] ? -1 : p.fd[side], POLLIN, 0});
        }
        // An interrupted poll leaves its revents unset, so the loop simply goes round again.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0)
            break;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            bool broken = false;
            for (int side = 0; side < 2 && !broken; ++side) {
                if (fds[2 + 2 * i + side].revents == 0)
                    continue;
                const ssize_t n = ::read(p.fd[side], buffer.data(), buffer.size());
                if (n > 0) {
                    const int to = p.fd[1 - side];
                    // The loop sends until all n bytes are written. MSG_NOSIGNAL turns a write to
                    // a closed peer into an error return instead of SIGPIPE.
                    for (ssize_t sent = 0; sent < n;) {
                        const ssize_t m = ::send(to, buffer.data() + sent,
                                                 static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
                        if (m <= 0) {
                            broken = true;
                            break;
                        }
                        sent += m;
                    }
                } else if (n == 0) {
                    // End of input from one side is passed on as a write shutdown on the other
                    // side. The server thus sees the client close, while bytes can still flow the
                    // other way.
                    p.ended[side] = true;
                    ::shutdown(p.fd[1 - side], SHUT_WR);
                } else {
                    broken = true;
                }
            }
            // A pair is closed when a copy fails, or once both sides have ended. It is only marked
            // with -1 here and erased after the loop, so the slot indexes stay valid while the
            // loop runs.
            if (broken || (p.ended[0] && p.ended[1])) {
                ::close(p.fd[0]);
                ::close(p.fd[1]);
                p.fd = {-1, -1};
            }
        }
        std::erase_if(pairs, [](const Pair& p) { return p.fd[0] < 0; });

        // A connection accepted now is first polled on the next turn of the loop. connections_
        // also counts clients whose connection to the host side failed and were closed.
        if ((fds[1].revents & POLLIN) != 0) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                ++connections_;
                const int server = connect_in_host_namespace();
                if (server < 0) {
                    ::close(client);
                } else {
                    set_no_delay(client);
                    // The client's side is stored first, matching the pair's order of sides.
                    pairs.push_back(Pair{{client, server}});
                }
            }
        }
    }
    // On stop, every open pair is closed on both sides.
    for (const Pair& p : pairs) {
        ::close(p.fd[0]);
        ::close(p.fd[1]);
    }
}

} // namespace netpath
