// A slow, lossy or refusing network for the tests, made in the kernel: the
// test process moves into a network namespace of its own (its own loopback,
// nothing of the host's network), where every packet sent on 127.0.0.1 (but
// TCP between two ports other than the update server's, which is the update
// check's own connection inside the machine) is
// queued by an iptables NFQUEUE rule to a delayer that holds it for a set
// time, or drops it, before the kernel passes it on. Linux and root only;
// the namespace ends with the process, rules and all.
//
// Every failure to set up throws std::runtime_error, except in
// enter_namespace(), which says why this machine cannot.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace netpath {

// Moves the calling process into a new network namespace with its loopback
// up, and checks that iptables can queue packets there. Call it before any
// other thread starts. Nothing, or why not: not root, no namespaces, no
// iptables, no NFQUEUE.
std::optional<std::string> enter_namespace();

// Runs iptables with these arguments in the namespace; throws when it fails.
void iptables(const std::vector<std::string>& arguments);

// Holds every packet sent on loopback (as above) for the one-way delay (a round trip
// takes twice that) and passes the packets on in the order they came; drops
// every n-th of them when asked. Its rule is in place from construction to
// destruction; packets queued without a delayer would be dropped, so a path
// without the delay cannot go unnoticed.
class Delayer {
public:
    explicit Delayer(std::chrono::milliseconds one_way = {});
    ~Delayer();
    Delayer(const Delayer&) = delete;
    Delayer& operator=(const Delayer&) = delete;

    // For the packets queued from now on.
    void set_one_way(std::chrono::milliseconds one_way) { one_way_us_ = to_us(one_way); }

    // Drops the n-th, 2n-th, … packet queued from now on (1: every packet; 0:
    // none).
    void drop_every(unsigned n);

    unsigned passed() const { return passed_; }
    unsigned dropped() const { return dropped_; }

private:
    static long long to_us(std::chrono::milliseconds d) {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    }
    void run();

    struct Queue;
    std::unique_ptr<Queue> queue_;
    int stop_pipe_[2] = {-1, -1};
    std::atomic<long long> one_way_us_;
    std::atomic<unsigned> drop_every_{0};
    std::atomic<unsigned> counted_{0}; // packets since drop_every() was set
    std::atomic<unsigned> passed_{0};
    std::atomic<unsigned> dropped_{0};
    std::thread thread_;
};

// Passes each TCP connection made to 127.0.0.1:port inside the namespace on
// to 127.0.0.1:host_port in the host's namespace (where the tests' MariaDB
// server listens), byte for byte and in both directions, ends included. The
// server thus answers over the namespace's delayed loopback as if it listened
// there.
class Relay {
public:
    Relay(unsigned port, unsigned host_port);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    unsigned connections() const { return connections_; }

private:
    void run();
    int connect_in_host_namespace() const;

    int listener_ = -1;
    unsigned host_port_;
    int stop_pipe_[2] = {-1, -1};
    std::atomic<unsigned> connections_{0};
    std::thread thread_;
};

} // namespace netpath
