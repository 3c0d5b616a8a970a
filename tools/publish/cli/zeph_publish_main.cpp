// zeph-publish --content DIR --out DIR [--previous DIR] [--key FILE] [--packaged DIR] [--valid-for 7d]
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "tools/publish/publisher.h"

namespace {

// "7d", "36h", "90m", "3600s" or a bare number of seconds; 0 for anything else.
int64_t DurationSeconds(const std::string& text) {
  // At most 12 characters keeps both stoll and the product in range: the largest case,
  // 99999999999d, is about 8.6e15 seconds, far below the 64-bit limit of about 9.2e18.
  if (text.empty() || text.size() > 12) return 0;
  int64_t unit = 1;
  std::string digits = text;
  switch (text.back()) {
    // "7d" becomes unit 86400 and digits "7", so 604800 seconds. A bare "3600" keeps unit 1 and
    // all its digits.
    case 'd': unit = 86400; digits.pop_back(); break;
    case 'h': unit = 3600; digits.pop_back(); break;
    case 'm': unit = 60; digits.pop_back(); break;
    case 's': digits.pop_back(); break;
    default: break;
  }
  // Refuses a lone unit such as "d", and also signs, spaces and fractions: "-7d" and "1.5h" both
  // give 0, which main rejects together with a plain "0".
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoll(digits) * unit;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds a remote resource root (and the packaged copy) from a content folder."};
  tools::PublishOptions options;
  // An option that is not given leaves its string empty, and the empty value is passed on to
  // Publish. CLI11 keeps references to these variables, so they must live until parsing is done.
  std::string content, out, previous, key, packaged, builtin;
  app.add_option("--content", content, "content folder with publish.json (default: the repository's content/remote)");
  app.add_option("--out", out, "output folder; the root is written under OUT/ZEPH/GameResourcesUpdate")->required();
  app.add_option("--previous", previous, "an earlier publication to compare with (default: OUT when it holds one)");
  app.add_option("--key", key, "Ed25519 private key, PEM (default: the development key content/keys/)");
  app.add_option("--packaged", packaged, "also write the packaged copy into this folder (content/packaged)");
  app.add_option("--builtin", builtin, "built-in resources with Faker/faker (default: CONTENT/../builtin)");
  app.add_option("--published", options.published, "the record's \"Published\" time (ISO 8601)");
  std::string validFor = "7d";
  // capture_default_str copies the variable's present value into the help text, so validFor has to
  // be set before this call.
  app.add_option("--valid-for", validFor, "how long the record is valid: 7d, 36h, 90m, 3600s")->capture_default_str();
  app.add_option("--record-version", options.recordVersion,
                 "the record's version (default: the previous one when nothing changed, else one above it)");
  std::vector<std::string> rootKeys, oldRootKeys;
  app.add_option("--root-key", rootKeys,
                 "a key of the root of trust to publish (private, PEM; repeat for several); the record is signed by these");
  app.add_option("--root-threshold", options.rootThreshold, "how many root keys must sign")->capture_default_str();
  app.add_option("--old-root-key", oldRootKeys,
                 "a key of the current root, to sign the new one (repeat; default: --key)");
  // On a parse error or --help the macro returns from main with CLI11's exit code, so the lines
  // below see only a command line that parsed.
  CLI11_PARSE(app, argc, argv);
  for (const auto& k : rootKeys) options.rootKeys.emplace_back(k);
  for (const auto& k : oldRootKeys) options.oldRootKeys.emplace_back(k);
  options.validForSeconds = DurationSeconds(validFor);
  if (options.validForSeconds <= 0) {
    std::cerr << "zeph-publish: --valid-for must be a positive duration such as 7d, 36h, 90m or 3600s\n";
    return 2;
  }
  options.content = content;
  options.out = out;
  options.previous = previous;
  options.key = key;
  options.packaged = packaged;
  options.builtin = builtin;
  // A notice only; the run goes on. It goes to standard error, which keeps standard output for the
  // report.
  if (key.empty())
    std::cerr << "zeph-publish: signing with the DEVELOPMENT key (content/keys/dev_publisher_ed25519.pem); "
                 "use --key for a real publication\n";

  // Only a terminal gets the progress line; in a log file its control codes would be noise.
  const bool terminal = ::isatty(fileno(stderr));
  bool lineShown = false;
  if (terminal) {
    options.progress = [&](int done, int total, const std::string& what) {
      // Returns to the start of the line and erases it, so a shorter text leaves no remains of a
      // longer one. done counts from zero: done 0 of 5 shows [1/5].
      std::fprintf(stderr, "\r\033[K[%d/%d] %s", done + 1, total, what.c_str());
      std::fflush(stderr);
      lineShown = true;
    };
  }
  auto clearProgress = [&] {
    if (lineShown) {
      std::fprintf(stderr, "\r\033[K");
      std::fflush(stderr);
      lineShown = false;
    }
  };

  tools::PublishReport report;
  std::string error;
  const bool ok = tools::Publish(options, report, error);
  // Done before either outcome is printed, or the first message would be appended to the leftover
  // progress text, which has no newline.
  clearProgress();
  if (!ok) {
    std::cerr << "zeph-publish: " << error << "\n";
    return 1;
  }
  for (const auto& line : report.Lines()) std::cout << line << "\n";
  return 0;
}
