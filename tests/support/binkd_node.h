// A real binkd node on the loopback, for tests of what crosses between BBSes:
// its own directory with a Binkley-style outbound, inbounds and a
// configuration; run as a server in the background or polling once.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Where Debian installs it; tests skip without it.
constexpr const char* kBinkd = "/usr/sbin/binkd";

// A port on 127.0.0.1 that nothing listens on now.
int FreeLoopbackPort();

struct BinkdNode {
  // address: zone:net/node[.point]@domain, e.g. "99:1/1@league".
  BinkdNode(std::filesystem::path dir, std::string address, int port);
  ~BinkdNode();
  BinkdNode(const BinkdNode&) = delete;
  BinkdNode& operator=(const BinkdNode&) = delete;

  // A node line: the link's address, its port on 127.0.0.1, the session password.
  void AddLink(std::string address, int port, std::string password);
  // Writes DIR/binkd.conf (the outbound as the address's domain, the
  // inbounds, the links, listening on 127.0.0.1 only) and has binkd check it;
  // makes the directories. Fails the test when binkd refuses it.
  void WriteConfig();
  // binkd -s in the background; returns once it listens (bounded wait).
  void StartServer();
  // binkd -p -P: one session with the link, files swapped both ways. True
  // when the session ended well (binkd exits 0 even when it could not call).
  bool PollOnce(const std::string& address, int timeout_s = 30);
  // Ends the server: SIGTERM by its pid, a bounded wait, then SIGKILL.
  void Stop();

  // The flow file for a node in this outbound ("flo", "hlo", ...): zone
  // directories and points as binkd looks for them.
  std::filesystem::path FlowFile(const std::string& to, const std::string& extension) const;
  // The log binkd writes.
  std::string Log() const;

  std::filesystem::path dir, outbound, inbound, inbound_insecure, config;
  std::string address;
  int port;

 private:
  struct Link {
    std::string address;
    int port;
    std::string password;
  };
  std::vector<Link> links_;
  pid_t server_ = -1;
};

}  // namespace testing_support
