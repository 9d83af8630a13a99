#include "update/session.h"

#include "update/client_api.h"
#include "update/client_library.h"
#include "update/relay.h"
#include "update/server.h"

#include <string>
#include <string_view>
#include <vector>

namespace update {

namespace {

using Clock = std::chrono::steady_clock;

// Each single wait of the client library (connect, read, write), in seconds.
constexpr unsigned io_timeout_seconds = 3;
// Once the relay has failed every wait is answered "timed out" at once and
// the library fails the call at its next wait. This bounds how often that is
// repeated before the call is given up as stuck.
constexpr int max_forced_timeouts = 64;
// A path under which no file can exist: the library looks for plugins there.
#ifdef _WIN32
constexpr const char* no_plugin_directory = "NUL"; // the null device of every folder
#else
constexpr const char* no_plugin_directory = "/dev/null";
#endif

// The library's calls, through its non-blocking interface: each call is
// started, then continued whenever the relay has let through what it waits
// for. The session makes no call of the library's that could wait itself.
class Session {
public:
    Session(Clock::time_point deadline, std::size_t budget, const ListenerProbe& probe)
        : relay_(deadline, budget, server::auth_plugin), budget_(budget), probe_(probe) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { close(); }

    // True once the library has logged in through the relay.
    bool connect(const Endpoint& endpoint) {
        // Without a usable client module the server is not even connected
        // to; the module is loaded only once the server has answered.
        if (client_module_path().empty() || !relay_.connect(endpoint))
            return false;
        api_ = client_api();
        if (api_ == nullptr || !relay_.open_listener())
            return false;
        const net::ListenerAddress& listener = relay_.listener_address();
        if (probe_)
            probe_(listener);
        const bool local = !listener.local_socket.empty();
        mysql_ = api_->init(nullptr);
        if (mysql_ == nullptr || !configure(local ? MYSQL_PROTOCOL_SOCKET : MYSQL_PROTOCOL_TCP))
            return false;
        const std::string user(server::user);
        const std::string password(server::password);
        const std::string database(server::database);
        relay_.refuse_strangers();
        MYSQL* connected = nullptr;
        call(
            [&] {
                return api_->real_connect_start(
                    &connected, mysql_, local ? "localhost" : listener.host.c_str(), user.c_str(),
                    password.c_str(), database.c_str(), listener.port,
                    local ? listener.local_socket.c_str() : nullptr, /*client_flag=*/0);
            },
            [&](int events) { return api_->real_connect_cont(&connected, mysql_, events); });
        return connected != nullptr && !relay_.failed();
    }

    // Sends both statements back to back, so that the server answers them in
    // one round trip, then reads the first one's outcome, which is not
    // examined. The second one's result is left for read_rows. False once the
    // relay has failed.
    bool ask(std::string_view first, std::string_view second) {
        for (const std::string_view statement : {first, second}) {
            if (relay_.failed())
                return false;
            int ignored = 0;
            call(
                [&] {
                    return api_->send_query_start(&ignored, mysql_, statement.data(),
                                                  statement.size());
                },
                [&](int events) { return api_->send_query_cont(&ignored, mysql_, events); });
        }
        if (relay_.failed())
            return false;
        my_bool ignored = 0;
        call([&] { return api_->read_query_result_start(&ignored, mysql_); },
             [&](int events) { return api_->read_query_result_cont(&ignored, mysql_, events); });
        return !relay_.failed();
    }

    // The result of the second statement, one row at a time; true once every
    // row has been read in time.
    bool read_rows(AnswerReader& reader) {
        if (relay_.failed())
            return false;
        my_bool error = 0;
        call([&] { return api_->read_query_result_start(&error, mysql_); },
             [&](int events) { return api_->read_query_result_cont(&error, mysql_, events); });
        if (relay_.failed() || error != 0)
            return false;
        // Only a new command clears the connection's error, so a failed SET
        // NAMES, answered after the SELECT went out, leaves its error here.
        const unsigned earlier_error = api_->error_number(mysql_);
        MYSQL_RES* result = api_->use_result(mysql_);
        if (result == nullptr)
            return false;
        const unsigned count = api_->num_fields(result);
        const MYSQL_FIELD* fields = api_->fetch_fields(result);
        bool complete = fields != nullptr;
        if (complete) {
            std::vector<std::string_view> names;
            for (unsigned i = 0; i < count; ++i)
                names.emplace_back(fields[i].name, fields[i].name_length);
            reader.columns(names);
        }
        std::vector<Value> values(count);
        while (complete) {
            MYSQL_ROW row = nullptr;
            call([&] { return api_->fetch_row_start(&row, result); },
                 [&](int events) { return api_->fetch_row_cont(&row, result, events); });
            if (relay_.failed() || row == nullptr) {
                // The end of the rows, unless the library has met a
                // failure since.
                complete = !relay_.failed() && api_->error_number(mysql_) == earlier_error;
                break;
            }
            const unsigned long* lengths = api_->fetch_lengths(result);
            if (lengths == nullptr) {
                complete = false;
                break;
            }
            for (unsigned i = 0; i < count; ++i) {
                values[i] = row[i] == nullptr ? Value() : Value(std::in_place, row[i], lengths[i]);
            }
            reader.row(values);
        }
        // Rows left unread are read and dropped here, under the same bounds.
        call([&] { return api_->free_result_start(result); },
             [&](int events) { return api_->free_result_cont(result, events); });
        if (stuck_)
            api_->free_result(result); // the connection is cut: nothing left to read
        return complete && relay_.in_time();
    }

    // Says goodbye to the server without waiting for anything and lets go of
    // the connection.
    void close() {
        relay_.cut();
        if (mysql_ != nullptr) {
            // The library's connection now leads nowhere: its own goodbye
            // fails at once instead of waiting, even when a call is still
            // suspended inside it.
            api_->close(mysql_);
            mysql_ = nullptr;
        }
    }

private:
    bool configure(unsigned protocol) {
        const unsigned timeout = io_timeout_seconds;
        const unsigned no_local_files = 0;
        const std::size_t max_packet = budget_;
        const std::string allowed(server::auth_plugin);
        // mysql_init reads no option files (that needs MYSQL_READ_DEFAULT_*),
        // and connecting with an explicit host, port, user and password takes
        // nothing from the environment. Neither TLS nor compression is asked
        // for. The server may not read local files through LOAD DATA LOCAL.
        // Plugins are looked for where none can be, never in a directory the
        // environment names.
        return api_->options(mysql_, MYSQL_OPT_NONBLOCK, nullptr) == 0 &&
               api_->options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout) == 0 &&
               api_->options(mysql_, MYSQL_OPT_READ_TIMEOUT, &timeout) == 0 &&
               api_->options(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &timeout) == 0 &&
               api_->options(mysql_, MYSQL_OPT_PROTOCOL, &protocol) == 0 &&
               api_->options(mysql_, MYSQL_OPT_LOCAL_INFILE, &no_local_files) == 0 &&
               api_->options(mysql_, MYSQL_OPT_MAX_ALLOWED_PACKET, &max_packet) == 0 &&
               api_->options(mysql_, MYSQL_PLUGIN_DIR, no_plugin_directory) == 0 &&
               api_->options(mysql_, MARIADB_OPT_RESTRICTED_AUTH, allowed.c_str()) == 0;
    }

    // Runs one of the library's calls to its end: `start` begins it, `cont`
    // continues it with the events that occurred; both return what the call
    // waits for next (0: done). Once the relay has failed, the library is
    // told at each wait that it timed out, and fails the call; nothing is
    // started once a call got stuck.
    template <typename Start, typename Cont> void call(Start&& start, Cont&& cont) {
        if (stuck_)
            return;
        int status = start();
        int forced = 0;
        while (status != 0) {
            const int events = wait(status);
            if (relay_.failed() && ++forced > max_forced_timeouts) {
                stuck_ = true;
                return;
            }
            status = cont(events);
        }
    }

    // Lets the relay work until the library can go on; in the library's terms.
    int wait(int status) {
        Relay::Wait wait;
        wait.library = static_cast<net::Socket>(api_->get_socket(mysql_));
        wait.read = (status & MYSQL_WAIT_READ) != 0;
        wait.write = (status & MYSQL_WAIT_WRITE) != 0;
        wait.urgent = (status & MYSQL_WAIT_EXCEPT) != 0;
        if ((status & MYSQL_WAIT_TIMEOUT) != 0)
            wait.timeout = std::chrono::milliseconds(api_->get_timeout_value_ms(mysql_));
        const int ready = relay_.wait(wait);
        return ((ready & Relay::readable) != 0 ? MYSQL_WAIT_READ : 0) |
               ((ready & Relay::writable) != 0 ? MYSQL_WAIT_WRITE : 0) |
               ((ready & Relay::urgent) != 0 ? MYSQL_WAIT_EXCEPT : 0) |
               ((ready & Relay::timed_out) != 0 ? MYSQL_WAIT_TIMEOUT : 0);
    }

    Relay relay_;
    std::size_t budget_;
    const ListenerProbe& probe_;
    const ClientApi* api_ = nullptr;
    MYSQL* mysql_ = nullptr;
    bool stuck_ = false; // a call did not finish even when told it timed out
};

} // namespace

bool read_update_table(const Endpoint& endpoint, Clock::time_point deadline, std::size_t budget,
                       AnswerReader& reader, const ListenerProbe& probe) {
    Session session(deadline, budget, probe);
    // Every way out closes the session, which says goodbye to the server.
    return session.connect(endpoint) && session.ask(server::set_names, server::select_latest) &&
           session.read_rows(reader);
}

} // namespace update
