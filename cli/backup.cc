// `folian backup`: sealing a vault document into a backup file, and opening
// and verifying one, with a passphrase that never appears in the command line
// or the environment.
#include "backup.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "folian/json.h"
#include "folian/vault/envelope.h"
#include "backup_input.h"
#include "vault_crypto.h"

namespace folian::cli {
namespace {

// The parsed command line. action points into argv; passphraseFd is set only when --passphrase-fd
// was given; file holds the single positional argument, which open and verify need and seal
// refuses.
struct Options {
  std::string_view action;
  std::optional<int> passphraseFd;
  std::optional<std::string> file;
};

// A mistake on the command line: one line on standard error, status 2.
int usage(std::string_view problem) {
  std::cerr << "folian backup: " << problem << " Run “folian --help” for usage.\n";
  return 2;
}

// Reports a failure of the work itself, as opposed to a mistake on the command line: the message
// alone on standard error, then status 1.
int fail(std::string_view message) {
  std::cerr << message << "\n";
  return 1;
}

// Only 1 to 9 ASCII digits are accepted, so the largest value, 999999999, still fits an int. A
// sign, a space or a tenth digit gives nullopt.
std::optional<int> parseFd(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int fd = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    fd = fd * 10 + (c - '0');
  }
  return fd;
}

// Asks on the terminal with echo off; nullopt when there is no terminal.
std::optional<std::string> askTerminal(std::string_view prompt) {
  // The terminal is opened directly, so standard input and output stay free for the document and
  // the backup. O_NOCTTY keeps it from becoming the controlling terminal.
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  termios saved{};
  // Echo is changed and later restored only when the current settings could be read. ECHONL keeps
  // echoing the newline, so Enter still moves the cursor.
  bool restore = ::tcgetattr(tty, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  [[maybe_unused]] ssize_t written = ::write(tty, prompt.data(), prompt.size());
  std::optional<std::string> line = readLine(tty);
  if (restore) ::tcsetattr(tty, TCSAFLUSH, &saved);
  ::close(tty);
  return line;
}

// A descriptor from the command line takes precedence, and the terminal is used only without one.
// With confirm, both entries must match byte for byte before the UTF-8 check runs.
Passphrase readPassphrase(const Options& options, bool confirm) {
  if (options.passphraseFd) return passphraseFromDescriptor(*options.passphraseFd);
  std::optional<std::string> text = askTerminal("Passphrase: ");
  if (!text) return {std::nullopt, "No terminal to ask for the passphrase; use --passphrase-fd N."};
  if (confirm) {
    std::optional<std::string> again = askTerminal("Passphrase again: ");
    if (!again || *again != *text) return {std::nullopt, "The two passphrases differ."};
  }
  return checkedPassphrase(std::move(*text));
}

// Flushing before the stream is tested makes a write error on standard output show up here rather
// than at exit.
bool writeOut(std::string_view bytes) {
  std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::cout.flush();
  return static_cast<bool>(std::cout);
}

// The cheap checks come first. The document is parsed, checked and size-limited before any
// passphrase is asked for, and the key is derived only once both entries agree.
int seal(const Options& options) {
  std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  auto document = json::parse(input);
  if (!document) return fail(document.error().message);
  if (auto problem = vault::checkPlaintext(*document)) return fail(problem->message);
  // The document is written out again, so what gets sealed and measured against the limit is the
  // writer's compact form, not the bytes that were read.
  std::string plaintext = json::write(*document);
  if (plaintext.size() > vault::kMaxPlaintextBytes) return fail(vault::kVaultFullMessage);
  Passphrase passphrase = readPassphrase(options, true);
  if (!passphrase.text) return fail(passphrase.problem);
  auto key = newVaultKey(*passphrase.text);
  if (!key) return fail(key.error().message);
  auto envelope = sealPlaintext(plaintext, *key);
  if (!envelope) return fail(envelope.error().message);
  if (!writeOut(*envelope)) return fail("Could not write the backup to standard output.");
  return 0;
}

// Reads, checks and decrypts a backup file; the plaintext and its document.
struct Opened {
  std::string plaintext;
  json::Value document;
};

// The file is read and its envelope parsed before the passphrase is asked for, so a missing or
// malformed backup fails without a prompt. The key comes from the salt stored in the envelope, and
// the decrypted text is still checked as a vault document.
Result<Opened> openFile(const Options& options) {
  auto text = readBackupFile(*options.file);
  if (!text) return text.error();
  auto envelope = vault::parseEnvelope(*text);
  if (!envelope) return envelope.error();
  Passphrase passphrase = readPassphrase(options, false);
  if (!passphrase.text) return OpError::invalid(passphrase.problem);
  auto key = deriveVaultKey(*passphrase.text, envelope->saltText);
  if (!key) return key.error();
  auto plaintext = openEnvelope(*envelope, *key);
  if (!plaintext) return plaintext.error();
  auto document = json::parse(*plaintext);
  if (!document) return document.error();
  if (auto problem = vault::checkPlaintext(*document)) return *problem;
  return Opened{std::move(plaintext).value(), std::move(document).value()};
}

int open(const Options& options) {
  auto opened = openFile(options);
  if (!opened) return fail(opened.error().message);
  if (!writeOut(opened->plaintext)) return fail("Could not write the document to standard output.");
  return 0;
}

int verify(const Options& options) {
  auto opened = openFile(options);
  if (!opened) return fail(opened.error().message);
  const json::Value& doc = opened->document;
  // A version 2 document is counted by its recs; any other is counted by its items and reported as
  // version 1. For example, one item in 24 bytes of plaintext prints “a version 1 document with 1
  // item, 24 bytes.”
  bool current = doc["version"].asNumber() == 2;
  std::size_t count = current ? doc["recs"].size() : doc["items"].size();
  std::string noun = current ? "record" : "item";
  std::cout << "Backup verified: a version " << (current ? 2 : 1) << " document with " << count
            << " " << noun << (count == 1 ? "" : "s") << ", " << opened->plaintext.size()
            << " bytes.\n";
  return 0;
}

}  // namespace

// argv[2] is the action, and options and the file may follow in any order. A repeated
// --passphrase-fd keeps the last value. Usage errors return 2 before any input is read.
int runBackup(int argc, char** argv) {
  Options options;
  if (argc < 3) return usage("name an action: seal, open or verify.");
  options.action = argv[2];
  for (int i = 3; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> fdText;
    if (arg == "--passphrase-fd") {
      if (i + 1 >= argc) return usage("--passphrase-fd needs a descriptor number.");
      fdText = argv[++i];
    } else if (arg.starts_with("--passphrase-fd=")) {
      fdText = arg.substr(std::string_view("--passphrase-fd=").size());
    } else if (arg.starts_with("-")) {
      return usage("unknown option “" + std::string(arg) + "”.");
    } else if (options.file) {
      return usage("takes one backup file.");
    } else {
      options.file = std::string(arg);
    }
    if (fdText) {
      options.passphraseFd = parseFd(*fdText);
      if (!options.passphraseFd)
        return usage("“" + std::string(*fdText) + "” is no descriptor number.");
    }
  }
  // The action is checked only after every argument has been parsed, so an unknown option is
  // reported before an unknown action.
  if (options.action == "seal") {
    if (options.file) return usage("seal reads the document on standard input and takes no file.");
    return seal(options);
  }
  if (options.action != "open" && options.action != "verify")
    return usage("unknown action “" + std::string(options.action) + "”.");
  if (!options.file) return usage(std::string(options.action) + " needs the backup file.");
  return options.action == "open" ? open(options) : verify(options);
}

}  // namespace folian::cli
