// Two network namespaces joined by a veth pair, for tests that read real kernel counters.
#include "tests/stats/netns_pair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Taken with a post-increment in the constructor, so two pairs built in one process, even from
// different threads, get different numbers.
std::atomic<int> next_pair{0};

// Returns true only on exit status 0. A failure is recorded without ending the test, with the
// whole command and its standard error, so callers can stop at the first false result.
bool ip(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run(argv);
    if (r.status != 0) {
        ADD_FAILURE() << "ip command failed:" << [&] {
            std::string s;
            for (const auto& a : args)
                s += " " + a;
            return s;
        }() << "\n" << r.err;
    }
    return r.status == 0;
}

} // namespace

NetnsPair::NetnsPair() {
    // With pid 4321 the first pair is smb1-4321-0-a and smb1-4321-0-b, the second smb1-4321-1-a
    // and so on.
    const std::string base = "smb1-" + std::to_string(getpid()) + "-" + std::to_string(next_pair++);
    a_ = base + "-a";
    b_ = base + "-b";
    // An early return leaves ok_ false, so a test must check ok() before it uses the pair. The
    // destructor still runs, and both names are already set for it.
    if (!ip({"netns", "add", a_})) return;
    if (!ip({"netns", "add", b_})) return;
    // No IPv6 on the new devices: its neighbour and multicast chatter after link-up would add
    // stray frames to the queues the tests measure.
    for (const std::string& ns : {a_, b_}) {
        // This comes before the link is made because "default" is what later devices start from.
        // The shell is needed so that the redirection happens inside the namespace.
        if (!ip({"netns", "exec", ns, "sh", "-c",
                 "echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6 && "
                 "echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6"}))
            return;
    }
    // The chain stops at the first failing step. The MAC addresses given here must equal those in
    // the permanent neighbour entries below, which never expire and so keep ARP frames out of the
    // counters.
    ok_ = ip({"link", "add", "vA", "netns", a_, "address", "02:00:00:77:00:01", "type", "veth",
              "peer", "name", "vB", "netns", b_, "address", "02:00:00:77:00:02"}) &&
          ip({"-n", a_, "addr", "add", "10.77.0.1/24", "dev", "vA"}) &&
          ip({"-n", b_, "addr", "add", "10.77.0.2/24", "dev", "vB"}) &&
          ip({"-n", a_, "link", "set", "vA", "up"}) && ip({"-n", b_, "link", "set", "vB", "up"}) &&
          ip({"-n", a_, "neigh", "replace", "10.77.0.2", "lladdr", "02:00:00:77:00:02", "dev", "vA",
              "nud", "permanent"}) &&
          ip({"-n", b_, "neigh", "replace", "10.77.0.1", "lladdr", "02:00:00:77:00:01", "dev", "vB",
              "nud", "permanent"});
}

NetnsPair::~NetnsPair() {
    // Deleting a namespace destroys the veth end in it, and with it the pair.
    run({"ip", "netns", "del", a_});
    // The results of both deletions are ignored, since the constructor may have stopped before one
    // of the namespaces existed.
    run({"ip", "netns", "del", b_});
}

ProcessResult NetnsPair::exec(const std::string& ns, const std::vector<std::string>& argv) const {
    std::vector<std::string> full{"ip", "netns", "exec", ns};
    full.insert(full.end(), argv.begin(), argv.end());
    ProcessResult r = run(full);
    // A non-fatal check, so the caller still gets the result. argv must hold at least the program
    // name, which the message uses.
    EXPECT_EQ(r.status, 0) << argv[0] << " in " << ns << ": " << r.err;
    return r;
}

std::map<std::string, NetnsRecord> parse_records(const std::string& text, int* count) {
    std::map<std::string, NetnsRecord> out;
    std::istringstream in(text);
    std::string word;
    // Stays -1 on empty text: the loop is then skipped and the caller's count becomes -1, not a
    // believable 0.
    int n = -1;
    in >> word >> n;
    EXPECT_EQ(word, "n") << text;
    for (int i = 0; i < n; ++i) {
        NetnsRecord rec;
        in >> word >> rec.tx_queue_len >> rec.rx_dropped >> rec.tx_dropped >>
            rec.rx_missed_errors >> rec.fifo_errors >> rec.qdisc_backlog >> rec.qdisc_drops;
        // A repeated name keeps its last record, so the map can be smaller than the COUNT handed
        // back.
        out[word] = rec;
    }
    if (count) *count = n;
    return out;
}

std::map<std::string, NetnsRecord> NetnsPair::read_stats(const std::string& ns) const {
    return parse_records(exec(ns, {NETNS_TOOL, "read"}).out);
}

namespace {

// The number after "KEY": in `obj`, from `from` on.
unsigned long long json_field(const std::string& obj, const std::string& key, size_t from = 0) {
    size_t at = obj.find("\"" + key + "\":", from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << key << " in " << obj;
        return 0;
    }
    // Skips the key, its two quotes and the colon. stoull stops at the first non-digit, so
    // "dropped":12,"x" gives 12.
    return std::stoull(obj.substr(at + key.size() + 3));
}

} // namespace

std::map<std::string, NetnsRecord> ip_link_figures(const std::string& ns) {
    ProcessResult r = run({"ip", "-n", ns, "-s", "-s", "-j", "link", "show"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, NetnsRecord> out;
    const std::string start = "{\"ifindex\":";
    // Cuts the array into one piece per interface, relying on ifindex being the first key of each
    // object. The last piece runs to the end of the text.
    for (size_t at = r.out.find(start); at != std::string::npos;) {
        size_t next = r.out.find(start, at + 1);
        const std::string obj = r.out.substr(at, next == std::string::npos ? next : next - at);
        size_t name_at = obj.find("\"ifname\":\"") + 10;
        const std::string name = obj.substr(name_at, obj.find('"', name_at) - name_at);
        // "dropped" and "fifo_errors" occur under both directions, so each search must start at
        // the right one.
        const size_t rx = obj.find("\"rx\":"), tx = obj.find("\"tx\":");
        NetnsRecord rec;
        rec.tx_queue_len = json_field(obj, "txqlen");
        rec.rx_dropped = json_field(obj, "dropped", rx);
        rec.rx_missed_errors = json_field(obj, "missed_errors", rx);
        rec.tx_dropped = json_field(obj, "dropped", tx);
        rec.fifo_errors = json_field(obj, "fifo_errors", rx) + json_field(obj, "fifo_errors", tx);
        out[name] = rec;
        at = next;
    }
    return out;
}

NetnsSession::NetnsSession(const std::vector<std::string>& argv) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must drop its copy of in[1] too, or its standard input would never reach end
        // of file and finish() would wait in vain.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit keeps the child from running the test program's
        // exit handlers or flushing its copied buffers.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_fd_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
}

NetnsSession::~NetnsSession() {
    finish();
}

std::string NetnsSession::ask(const std::string& command) {
    const std::string line = command + "\n";
    if (in_fd_ < 0 ||
        write(in_fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ADD_FAILURE() << "session gone before: " << command;
        return "";
    }
    for (;;) {
        const size_t end = pending_.find("end\n");
        // The marker counts only at the start of a line. For "12\nend\n" it is found at 3, the
        // answer is "12\n" and 7 characters are removed; later bytes stay for the next call.
        if (end != std::string::npos && (end == 0 || pending_[end - 1] == '\n')) {
            std::string answer = pending_.substr(0, end);
            pending_.erase(0, end + 4);
            return answer;
        }
        pollfd p{out_fd_, POLLIN, 0};
        char buf[4096];
        // Waits up to 20 seconds for each piece. A timeout, end of file and a read error all end
        // in the failure below.
        ssize_t got = poll(&p, 1, 20000) == 1 ? ::read(out_fd_, buf, sizeof buf) : -1;
        if (got <= 0) {
            ADD_FAILURE() << "no answer to: " << command;
            return "";
        }
        pending_.append(buf, static_cast<size_t>(got));
    }
}

std::string NetnsSession::finish() {
    if (pid_ <= 0) return "";
    // End of file on its input ends the tool's command loop, so this must come before the wait.
    close(in_fd_);
    in_fd_ = -1;
    std::string err;
    char buf[4096];
    pollfd p{err_fd_, POLLIN, 0};
    // Standard error is drained before waitpid, so the child cannot block on a full pipe while
    // this side waits for it to exit.
    while (poll(&p, 1, 20000) == 1) {
        ssize_t got = ::read(err_fd_, buf, sizeof buf);
        if (got <= 0) break;
        err.append(buf, static_cast<size_t>(got));
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Makes a second call, such as the destructor's after an explicit finish(), return at once.
    pid_ = -1;
    close(out_fd_);
    close(err_fd_);
    return err;
}

void NetnsPair::send_from_a(int count, int size) const {
    ProcessResult r = exec(
        a_, {NETNS_TOOL, "send", "10.77.0.2", "9", std::to_string(count), std::to_string(size)});
    // Every datagram must have been accepted. The tool refuses counts above 1000 and sizes above
    // 9000, which exec reports as a failure.
    EXPECT_EQ(r.out, "sent " + std::to_string(count) + "\n");
}

} // namespace testsupport
