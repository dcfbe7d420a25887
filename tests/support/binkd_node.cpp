/*
 * Runs a binkd binary as a child process for tests. Each node gets a directory and a generated
 * configuration that binkd itself checks with -d, then runs either as a background server or as a
 * one-shot poll. Every run gets its own process group with its output appended to a file, so End
 * can signal the whole group and a failure can quote what binkd printed. Readiness is read from
 * the kernel's table of listening sockets, and a session's success from the lines binkd added to
 * its log during the poll.
 */
#include "tests/support/binkd_node.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/door_process.h"

namespace testing_support {

namespace {

struct Address {
  int zone = 0, net = 0, node = 0, point = 0;
  std::string domain;
};

// Takes zone:net/node[.point]@domain. "99:1/1@league" gives 99, 1, 1 and domain "league"; sscanf
// returns 3 there and the point stays 0. Without '@' the whole text is scanned and the domain is
// "fidonet". Fewer than three numbers, or a trailing '@', throws.
Address Parse(const std::string& text) {
  Address a;
  const size_t at = text.find('@');
  a.domain = at == std::string::npos ? "fidonet" : text.substr(at + 1);
  if (std::sscanf(text.substr(0, at).c_str(), "%d:%d/%d.%d", &a.zone, &a.net, &a.node, &a.point) < 3 ||
      a.domain.empty())
    throw std::runtime_error("not an FTN address: " + text);
  return a;
}

// Zero-padded lowercase hex: Hex(10, 4) is "000a" and Hex(2, 3) is "002".
std::string Hex(int value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", digits, value);
  return buf;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// binkd run with its output kept in `log`, in a process group of its own so
// that the sessions it forks end with it.
pid_t RunBinkd(const std::vector<std::string>& args, const std::filesystem::path& log) {
  const std::string out = log.string();
  return Spawn(kBinkd, args, [out] {
    setpgid(0, 0);
    // A test killed outright (a ctest time-out) leaves no server behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // stdin comes from /dev/null, and stdout and stderr both append to `log`, so repeated runs
    // with one log keep the earlier output.
    const int null = open("/dev/null", O_RDONLY);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(fd, 2);
  });
}

// Ends a binkd this harness started, and the sessions it forked.
void End(pid_t& pid) {
  if (pid <= 0) return;
  // The negative pid signals the whole process group that RunBinkd's setpgid made, so forked
  // sessions are reached as well.
  kill(-pid, SIGTERM);
  if (WaitForExit(pid, 5000) < 0 && pid > 0) {
    kill(-pid, SIGKILL);
    WaitForExit(pid, 5000);
  }
  // With pid at -1 a second call, such as Stop followed by the destructor, does nothing.
  pid = -1;
}

// Whether something listens on 127.0.0.1:port (or every address), read from
// the kernel's table so no connection disturbs the server.
bool Listening(int port) {
  // /proc/net/tcp gives the local address as hex ADDR:PORT with a four-digit port, so port 24554
  // is matched as ":5fea". The field is lowercased below to match Hex.
  const std::string local = ":" + Hex(port, 4);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  // Skips the header line.
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state;
    fields >> slot >> address >> remote >> state;
    for (char& c : address) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // State 0A is a socket in the listening state.
    if (state == "0A" && (address == "0100007f" + local || address == "00000000" + local)) return true;
  }
  return false;
}

}  // namespace

// Binding port 0 (the zeroed sin_port) lets the kernel choose, and getsockname reads the choice
// back. The socket is closed before returning, so the port is only free, not reserved.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0;
  close(fd);
  if (!ok) throw std::runtime_error("no free port on the loopback");
  return ntohs(a.sin_port);
}

BinkdNode::BinkdNode(std::filesystem::path dir_, std::string address_, int port_)
    : dir(std::move(dir_)),
      outbound(dir / "out"),
      inbound(dir / "in"),
      inbound_insecure(dir / "in-insecure"),
      config(dir / "binkd.conf"),
      address(std::move(address_)),
      port(port_) {
  // Parsed only to throw early on a malformed address; the result is not kept.
  Parse(address);
}

BinkdNode::~BinkdNode() { Stop(); }

void BinkdNode::AddLink(std::string link, int link_port, std::string password) {
  Parse(link);
  links_.push_back({std::move(link), link_port, std::move(password)});
}

void BinkdNode::WriteConfig() {
  for (const auto& d : {outbound, inbound, inbound_insecure, dir / "tmp"}) std::filesystem::create_directories(d);
  const Address me = Parse(address);
  std::ostringstream c;
  c << "domain " << me.domain << " " << outbound.string() << " " << me.zone << "\n"
    << "address " << address << "\n"
    << "sysname \"Node " << address << "\"\n"
    << "sysop \"Sysop\"\n"
    << "location \"Loopback\"\n"
    << "nodeinfo 115200,TCP,BINKP\n"
    << "log " << (dir / "binkd.log").string() << "\n"
    << "pid-file " << (dir / "binkd.pid").string() << "\n"
    << "inbound " << inbound.string() << "\n"
    << "inbound-nonsecure " << inbound_insecure.string() << "\n"
    << "temp-inbound " << (dir / "tmp").string() << "\n"
    << "listen 127.0.0.1:" << port << "\n"
    << "oport " << port << "\n";
  for (const Link& l : links_) c << "node " << l.address << " 127.0.0.1:" << l.port << " " << l.password << "\n";
  // The temporary stream flushes and closes at the end of this statement, before binkd reads the
  // file.
  std::ofstream(config) << c.str();
  // -d reads the configuration, prints it and exits: 0 when binkd takes it.
  pid_t check = RunBinkd({"-d", config.string()}, dir / "check.out");
  const int status = WaitForExit(check, 10000);
  if (check > 0) End(check);
  if (status != 0)
    throw std::runtime_error("binkd refuses " + config.string() + ":\n" + ReadAll(dir / "check.out"));
}

void BinkdNode::StartServer() {
  server_ = RunBinkd({"-q", "-s", config.string()}, dir / "server.out");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Checks the listening table every 20 ms for up to 10 s. If binkd exits first, waitpid reaps it
  // and server_ becomes -1 so Stop cannot signal a reaped pid. On time-out, Stop ends it before
  // throwing.
  while (!Listening(port)) {
    int status = 0;
    if (waitpid(server_, &status, WNOHANG) == server_) {
      server_ = -1;
      throw std::runtime_error("binkd ended before listening:\n" + ReadAll(dir / "server.out") + Log());
    }
    if (std::chrono::steady_clock::now() > end) {
      Stop();
      throw std::runtime_error("binkd does not listen on port " + std::to_string(port));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool BinkdNode::PollOnce(const std::string& link, int timeout_s) {
  // Only log bytes added after this offset belong to this poll, so an earlier session with the
  // same link is not counted.
  const size_t seen = Log().size();
  pid_t poll = RunBinkd({"-q", "-p", "-P", link, config.string()}, dir / "poll.out");
  const int status = WaitForExit(poll, timeout_s * 1000);
  if (poll > 0) End(poll);
  const std::string log = Log().substr(seen);
  // "done (to 99:1/1@league, OK, S/R: ...)" or "..., failed, ...".
  const size_t done = log.find("done (to " + link);
  const size_t comma = done == std::string::npos ? done : log.find(',', done);
  // Needs exit status 0 and ", OK," right at the first comma after "done (to LINK"; a failed or
  // unlogged session gives false.
  return status == 0 && comma != std::string::npos && log.compare(comma, 5, ", OK,") == 0;
}

void BinkdNode::Stop() { End(server_); }

std::filesystem::path BinkdNode::FlowFile(const std::string& to, const std::string& extension) const {
  // With this node at 99:1/1 and "flo": 99:1/2 gives out/00010002.flo, 2:5/7 gives
  // out.002/00050007.flo, and 99:1/2.3 gives out/00010002.pnt/00000003.flo.
  const Address me = Parse(address), them = Parse(to);
  const std::filesystem::path zone =
      them.zone == me.zone ? outbound : std::filesystem::path(outbound.string() + "." + Hex(them.zone, 3));
  const std::string node = Hex(them.net, 4) + Hex(them.node, 4);
  if (them.point != 0) return zone / (node + ".pnt") / ("0000" + Hex(them.point, 4) + "." + extension);
  return zone / (node + "." + extension);
}

std::string BinkdNode::Log() const { return ReadAll(dir / "binkd.log"); }

}  // namespace testing_support
