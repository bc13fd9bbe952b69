// Per-call cost of three kinds of catalog message and the load of a
// 10,000-message compiled artifact, side by side with the fluent.runtime
// package on the same messages (fluent_runtime_reference.py).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/artifact_revision.h"
#include "i18n/registry/registry_validation.h"
#include "i18n/runtime/artifact_loader.h"
#include "i18n/runtime/resolve_documents.h"

namespace {

using namespace velto::i18n;
using Clock = std::chrono::steady_clock;

// Counts the three measured messages and the filler, but not the -brand term.
constexpr std::size_t kMessages = 10000;

// The three measured messages, then filler in the shape the compiler
// writes: text, isolated variables, a term, plural selects.
std::string catalog_text() {
  std::string out;
  out += "-brand = Velto\n";
  out += "one-variable = Hello, { VELTO_TEXT($name) }!\n";
  out += "compiled-style = { VELTO_TEXT($user) } shared { VELTO_TEXT($file) } with you in { -brand } at "
         "{ VELTO_TEXT($time) }.\n";
  out += "plural-select = { VELTO_PLURAL($count, exact: \"0:exact-0\") ->\n"
         "    [exact-0] No new messages\n"
         "    [one] One new message\n"
         "   *[other] { NUMBER($count, profile: \"plain\") } new messages\n"
         "}\n";
  // Starting at 3 makes the total come to kMessages. Even numbers give a text message taking name,
  // odd ones a plural select taking count: msg-4 and msg-5, for example. artifact_json repeats
  // this even/odd choice for the parameters, so the two loops must change together.
  for (std::size_t i = 3; i < kMessages; ++i) {
    const std::string n = std::to_string(i);
    if (i % 2 == 0) {
      out += "msg-" + n + " = Item " + n + " for { VELTO_TEXT($name) } in { -brand }.\n";
    } else {
      out += "msg-" + n + " = { VELTO_PLURAL($count) ->\n    [one] One item " + n +
             "\n   *[other] { NUMBER($count, profile: \"plain\") } items " + n + "\n}\n";
    }
  }
  return out;
}

// Builds the manifest entry of one message. Owner, paths and the range 0 to 1 are the same for
// every entry; only the id and the parameters differ.
ManifestEntry entry(const std::string& id, std::initializer_list<std::pair<const char*, const char*>> params) {
  ManifestEntry e;
  auto& def = e.definition.edit();
  def.owner = "app";
  def.owner_source_locale = "en";
  def.definition_path = "app/en.ftl";
  def.definition_start = 0;
  def.definition_end = 1;
  e.bundle_locale = "en";
  e.internal_id = id;
  // Each parameter type is entered twice, in the contract and in the interface, and both must name
  // the same type.
  for (const auto& [name, type] : params) {
    e.contract[name] = type;
    e.interface[name].type_name = type;
  }
  e.selected_layer = "base";
  e.selected_path = "app/en.ftl";
  return e;
}

std::string artifact_json(const std::string& ftl) {
  CompileResult doc;
  doc.formats.number["plain"] = NumberProfile{};
  // Validation is given a clone, so the registry in doc stays in place to be written out.
  doc.formats_revision = validate_format_registry(doc.formats.clone()).value().revision;
  doc.artifacts["en"] = ftl;
  auto& outputs = doc.manifest["en"];
  outputs["one-variable"] = entry("one-variable", {{"name", "str"}});
  outputs["compiled-style"] = entry("compiled-style", {{"file", "str"}, {"time", "str"}, {"user", "str"}});
  outputs["plural-select"] = entry("plural-select", {{"count", "int"}});
  // These ids and parameters must match the messages that catalog_text writes for the same i.
  for (std::size_t i = 3; i < kMessages; ++i) {
    const std::string id = "msg-" + std::to_string(i);
    outputs[id] = i % 2 == 0 ? entry(id, {{"name", "str"}}) : entry(id, {{"count", "int"}});
  }
  // The revision is computed from the document, so this comes after every other field is filled; a
  // field changed later would not be reflected in it.
  doc.revision = artifact_revision(doc);
  return write_compile_result(doc);
}

template <class Fn>
double best_seconds(int runs, Fn&& fn) {
  // The shortest run counts, since interruptions by other work can only lengthen a run.
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// One measured call: args is the JSON object passed to format_message, with a type and a value for
// each parameter, and label is only printed.
struct CallCase {
  const char* id;
  const char* args;
  const char* label;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string python = argc > 1 ? argv[1] : "python3";
  const std::string ftl = catalog_text();
  const std::string json = artifact_json(ftl);

  const double load = best_seconds(5, [&] {
    // The loaded result is a temporary that dies inside the timed function, so each figure covers
    // releasing it as well as loading it.
    if (!runtime::load_compiled_artifact(json).ok()) std::abort();
  });
  // One more load, outside the timing, provides the state that all the calls below share.
  const auto state = runtime::load_compiled_artifact(json).value();

  // The order matters: the reference figures are read back by position and paired with these
  // cases.
  const CallCase cases[] = {
      {"one-variable", R"({"name":{"type":"str","value":"Ann"}})", "one variable"},
      {"compiled-style",
       R"({"user":{"type":"str","value":"Ann"},"file":{"type":"str","value":"report.pdf"},"time":{"type":"str","value":"10:30"}})",
       "compiled style"},
      {"plural-select", R"({"count":{"type":"int","value":"1234"}})", "plural select"},
  };
  constexpr int kCalls = 100000;
  double ours[3];
  for (int i = 0; i < 3; ++i) {
    const CallCase& c = cases[i];
    // One run makes 100,000 calls, and dividing its time by kCalls gives seconds per call. The
    // arguments go in as JSON text each time, so whatever work that text needs is part of the
    // figure.
    ours[i] = best_seconds(3, [&] {
                for (int n = 0; n < kCalls; ++n) {
                  auto r = runtime::format_message(*state, "en", c.id, c.args, std::nullopt);
                  if (!r.ok()) std::abort();
                }
              }) /
              kCalls;
  }

  const std::string path = "/tmp/velto_runtime_bench.ftl";
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // child process starts. The text is the same one that went into the artifact.
  std::ofstream(path, std::ios::binary) << ftl;
  const std::string command = python + " " + VELTO_RUNTIME_BENCH_REFERENCE + " " + path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  double theirs_load = 0, theirs[3] = {0, 0, 0};
  // Four figures are expected, the load time first and then the three calls. With fewer, ran is
  // false and the reference columns are left out.
  const bool ran =
      pipe && std::fscanf(pipe, "%lf %lf %lf %lf", &theirs_load, &theirs[0], &theirs[1], &theirs[2]) == 4;
  if (pipe) pclose(pipe);
  // The child has ended after pclose, so the file can go unless VELTO_BENCH_KEEP is set.
  if (!std::getenv("VELTO_BENCH_KEEP")) std::remove(path.c_str());

  std::printf("load %zu messages: velto %8.2f ms", kMessages, load * 1e3);
  // Times are kept in seconds and scaled only for printing: 1e3 gives milliseconds for the load,
  // 1e6 microseconds for the calls.
  if (ran) std::printf("   fluent.runtime %8.2f ms   ratio %5.1fx", theirs_load * 1e3, theirs_load / load);
  std::printf("\n");
  for (int i = 0; i < 3; ++i) {
    std::printf("%-16s velto %8.2f us/call", cases[i].label, ours[i] * 1e6);
    if (ran) std::printf("   fluent.runtime %8.2f us/call   ratio %5.1fx", theirs[i] * 1e6, theirs[i] / ours[i]);
    std::printf("\n");
  }
  if (!ran) std::printf("fluent.runtime: not available through %s\n", python.c_str());
  std::printf("(velto figures are C++ calls without the Python call overhead)\n");
  return 0;
}
