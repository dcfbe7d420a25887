#include "admin/command_line.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <ostream>
#include <sstream>

#include "admin/game_dir.h"

namespace admin {

namespace {

constexpr size_t kWidth = 78;
constexpr size_t kColumn = 32;  // where the explanations start

// Words refilled into lines of kWidth columns; every line after the first
// starts with `indent` blanks, the first goes on from `used` columns.
std::string Wrap(const std::string& text, size_t indent, size_t used) {
  std::istringstream words(text);
  std::string out, word;
  size_t col = used;
  bool first = true;
  while (words >> word) {
    if (!first && col + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      col = indent;
    } else if (!first) {
      out += ' ';
      ++col;
    }
    out += word;
    col += word.size();
    first = false;
  }
  return out;
}

// A line of the help: the left column, then its explanation beside it, or
// below it when the left column is too wide.
std::string Entry(const std::string& left, const std::string& text) {
  std::string out = "  " + left;
  if (out.size() + 1 > kColumn) out += "\n" + std::string(kColumn, ' ');
  else out += std::string(kColumn - out.size(), ' ');
  return out + Wrap(text, kColumn, kColumn) + "\n";
}

// "--format ansi|text|html|json"; every name of it in a command's own help.
std::string OptionForm(const CLI::Option* o, bool every_name = false) {
  std::string form;
  for (const std::string& s : o->get_snames())
    if (form.empty() || every_name) form += (form.empty() ? "-" : ", -") + s;
  for (const std::string& l : o->get_lnames())
    if (form.empty() || every_name) form += (form.empty() ? "--" : ", --") + l;
  if (!o->get_type_name().empty()) form += " " + o->get_type_name();
  return form;
}

// "set ALIAS FIELD=VALUE...": the operands first, then the options.
std::string Synopsis(const CLI::App* command) {
  std::string out = command->get_name();
  // A command of a group ("league out") is named with its group.
  for (const CLI::App* up = command->get_parent(); up && up->get_parent(); up = up->get_parent())
    out = up->get_name() + " " + out;
  if (!command->get_subcommands([](const CLI::App*) { return true; }).empty()) out += " COMMAND";
  for (const CLI::Option* o : command->get_options([](const CLI::Option* o) { return o->get_positional(); })) {
    std::string name = o->get_name() + (o->get_items_expected_max() > 1 ? "..." : "");
    out += " " + (o->get_required() ? name : "[" + name + "]");
  }
  for (const CLI::Option* o : command->get_options([command](const CLI::Option* o) {
         return !o->get_positional() && o != command->get_help_ptr();
       }))
    out += o->get_required() ? " " + OptionForm(o) : " [" + OptionForm(o) + "]";
  return out;
}

// The help in the tool's own layout: the overall one lists every command
// with its summary, a command's own tells its options.
class HelpFormatter : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    if (app->get_parent() == nullptr) {
      std::string out = "Usage: zoltadm [-C DIR] COMMAND [ARGUMENTS]\n" + app->get_description() + "\n\n";
      for (const CLI::App* command : app->get_subcommands([](const CLI::App*) { return true; }))
        out += Entry(Synopsis(command), command->get_description());
      return out + "\n" + app->get_footer();
    }
    const std::string details = app->get_footer().empty() ? app->get_description() : app->get_footer();
    std::string out = "Usage: zoltadm [-C DIR] " + Synopsis(app) + "\n" + Wrap(details, 0, 0) + "\n";
    std::string options;
    for (const CLI::Option* o : app->get_options([](const CLI::Option* o) { return !o->get_positional(); }))
      options += Entry(OptionForm(o, true), o->get_description());
    std::string commands;
    for (const CLI::App* command : app->get_subcommands([](const CLI::App*) { return true; }))
      commands += Entry(Synopsis(command), command->get_description());
    if (!commands.empty()) out += "\n" + commands;
    out += "\n" + options + Entry("-C DIR", "the game directory (the current directory without it)");
    return out + "\nSee zoltadm(1).\n";
  }
};

// Run as root, the tool acts as the owner of the game's files, so that a file
// it makes (ZOLPRICE.DAT, the kept copies) is the BBS user's, as the nodes
// need it to be.
void ActAsOwner() {
  if (geteuid() != 0) return;
  struct stat st {};
  if (stat(zolt::kPlayerFile, &st) != 0 || st.st_uid == 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(st.st_gid) != 0 || setuid(st.st_uid) != 0)
    throw Refusal{Why("cannot act as the owner of ZOLPLAY.DAT", errno)};
}

// The sysop's word for what CLI11 found wrong.
std::string Complaint(const CLI::ParseError& e, const CLI::App& app) {
  const std::vector<std::string> extra = app.remaining(true);
  // An unknown option is the likelier fault when an operand is missing too.
  for (const std::string& word : extra)
    if (word.size() > 1 && word[0] == '-')
      return "unknown option " + word + (word[1] == '-' ? "" : " (an operand that starts with - goes after --)");
  if (dynamic_cast<const CLI::ExtrasError*>(&e) && !extra.empty()) {
    const std::string& first = extra.front();
    if (app.get_subcommands().empty()) return "unknown command \"" + first + "\"";
    const CLI::App* group = app.get_subcommands().front();
    if (group->get_subcommands().empty() && !group->get_subcommands([](const CLI::App*) { return true; }).empty())
      return "unknown " + group->get_name() + " command \"" + first + "\"";
    return app.get_subcommands().front()->get_name() + ": one operand too many: \"" + first + "\"";
  }
  return e.what();
}

}  // namespace

CommandLine::CommandLine(Io& io) : io(io), app("", "zoltadm") {
  app.description(
      "Looks after a ZOLT game directory (DIR, or the current directory), safely\n"
      "while callers play on any node.");
  app.footer(
      "COMMAND --help tells more of each. ALIAS is matched in any case; slot:N names\n"
      "slot N. Exit status: 0 done, 1 refused (nothing changed), 2 bad command line.\n"
      "See zoltadm(1).\n");
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "this help");
  app.require_subcommand(0, 1);
  // -C and --help are heard after the command too, as they always were.
  app.fallthrough();
  app.add_option("-C", dir_, "the game directory")->type_name("DIR");
}

CLI::App& CommandLine::Add(const std::string& name, const std::string& summary, const std::string& details,
                           Access access, std::function<int()> action) {
  CLI::App* command = app.add_subcommand(name, summary);
  command->footer(details);
  entries_.push_back({command, access, std::move(action)});
  command->parse_complete_callback([this, command] {
    for (const Entry& e : entries_)
      if (e.command == command) chosen_ = &e;
  });
  return *command;
}

std::string CommandLine::Help() const { return app.help(); }

int CommandLine::Run(const std::vector<std::string>& args) {
  try {
    try {
      // CLI11 takes the line from its end.
      std::vector<std::string> reversed(args.rbegin(), args.rend());
      app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
      io.out << app.help();
      return kDone;
    } catch (const CLI::ParseError& e) {
      throw BadUsage{Complaint(e, app)};
    }
    if (chosen_ == nullptr) throw BadUsage{"no command given"};
    if (!dir_.empty() && chdir(dir_.c_str()) != 0) throw Refusal{Why(dir_, errno)};
    if (chosen_->access == Access::kChange) ActAsOwner();
    return chosen_->action();
  } catch (const BadUsage& e) {
    io.err << "zoltadm: " << e.message << "\n" << "Try zoltadm --help.\n";
    return kBadUsage;
  } catch (const Refusal& e) {
    io.err << "zoltadm: " << e.message << "\n";
    return kRefused;
  } catch (const std::exception& e) {
    io.err << "zoltadm: " << e.what() << "\n";
    return kRefused;
  }
}

}  // namespace admin
