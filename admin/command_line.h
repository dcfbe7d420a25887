// zoltadm's command line: each part of the tool registers its subcommands
// here, CLI11 reads the line, and the help is made from what was registered.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "admin/bulletin.h"
#include "admin/commands.h"

namespace admin {

// A command line CLI11 accepts that the command still refuses (a value out of
// its set, a missing operand it checks itself): exit status 2.
struct BadUsage {
  std::string message;
};

class CommandLine {
 public:
  // kChange: run as root, the command acts as the owner of the game's files.
  enum class Access { kRead, kChange };

  explicit CommandLine(Io& io);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // A subcommand; its options and operands go on the returned app, bound to
  // values the action shares (a shared_ptr the action holds keeps them).
  // The action runs once the whole line is read and -C's directory entered;
  // it may throw BadUsage or Refusal. The summary is the line the overall
  // help shows; the details are added to the subcommand's own --help.
  CLI::App& Add(const std::string& name, const std::string& summary, const std::string& details, Access access,
                std::function<int()> action);

  // Reads the line (the program's name left out) and runs the command it
  // names; returns the exit status, every message said on io.
  int Run(const std::vector<std::string>& args);

  // The overall help, as --help prints it.
  std::string Help() const;

  Io& io;
  CLI::App app;
  // What `bulletin` shows in the format and for the day asked: the high
  // scores, unless one of its options (--league) puts other content there.
  std::function<std::string(BulletinFormat, const std::string& date)> bulletin_text;

 private:
  struct Entry {
    CLI::App* command;
    Access access;
    std::function<int()> action;
  };
  std::vector<Entry> entries_;
  const Entry* chosen_ = nullptr;
  std::string dir_;
};

// `players`, `show`, `set`, `delete`, `add`, `prices`, `new-game`, `bulletin`.
void AddGameCommands(CommandLine& line);

}  // namespace admin
