// The stack the deepest accepted templates use in parse, compile and format,
// against what the walks reserve for them (template_parser::stack_for_depth):
// each runs on a thread of its own whose stack is fresh memory, and the
// lowest page it touched tells how deep it went.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/worker_thread.h"
#include "template_formatter/format_driver.h"
#include "template_parser/compiler/compile.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

namespace tp = template_parser;

// A parse runs on the calling thread, whatever its depth: at most this much
// (as the README says; a sanitizer's frames are larger).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kParseStack = std::size_t{8} << 20;
#else
constexpr std::size_t kParseStack = std::size_t{512} << 10;
#endif

// Bytes of stack `work` touched, run on a thread with a fresh stack of
// `size` bytes (untouched pages are not resident).
std::size_t stack_used(const std::function<void()>& work, std::size_t size = std::size_t{512} << 20) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, base, size);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  const bool made = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(size / page);
  std::size_t used = 0;
  if (made && mincore(base, size, resident.data()) == 0) {
    std::size_t lowest = 0;
    while (lowest < resident.size() && (resident[lowest] & 1) == 0) ++lowest;
    used = size - lowest * page;
  }
  munmap(base, size);
  return used;
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string nested(std::size_t levels, const std::string& inside, const std::string& start = "<div>") {
  return repeat(start, levels) + inside + repeat("</div>", levels);
}

std::string joined(const std::string& item, const std::string& sep, std::size_t n) {
  std::string out = item;
  for (std::size_t i = 1; i < n; ++i) out += sep + item;
  return out;
}

struct DeepCase {
  const char* name;
  std::string text;
  std::size_t depth;    // as the walks count it: bodies, and in a compile wrappers
  bool formats = true;  // false: refused for the size its indentation would grow to
};

std::vector<DeepCase> deepest_inputs() {
  std::string loops;
  for (int i = 0; i < 1000; ++i)
    loops += "<div c-for=\"a" + std::to_string(i) + " in b if a" + std::to_string(i) + "\">";
  loops += "x" + repeat("</div>", 1000);
  const std::string inner = nested(999, "x");
  const std::string attr_in_attr = nested(998, "<div c-b='" + inner + "'></div>");
  const std::string brackets = "{{ " + repeat("(", 200) + "a" + repeat(")", 200) + " }}";
  const std::string operators = "{{ " + joined("a", " + ", 1000) + " }}";
  const std::string unary = "{{ " + repeat("-", 997) + "a }}";
  return {
      {"elements", nested(1000, "x"), 1000},
      {"brackets", nested(1000, brackets), 1000},
      {"operators", nested(1000, operators), 1000},
      {"unary", nested(1000, unary), 1000},
      {"brackets, shallow", nested(1, brackets), 1},
      {"operators, shallow", nested(1, operators), 1},
      {"unary, shallow", nested(1, unary), 1},
      {"conditions", nested(1000, "x", "<div c-if=\"a\">"), 2000},
      {"loops", loops, 2000},
      {"attribute template", nested(999, "<div c-a=\"" + inner + "\"></div>"), 2000, false},
      {"attribute templates", nested(998, "<div c-a=\"" + attr_in_attr + "\"></div>"), 3000, false},
  };
}

TEST(DeepStack, TheDeepestInputsStayWithinTheirReservation) {
  // Everything on the measured thread.
  struct Refused {
    Refused() { platform::refuse_worker_threads(true); }
    ~Refused() { platform::refuse_worker_threads(false); }
  } refused;
  for (const DeepCase& c : deepest_inputs()) {
    SCOPED_TRACE(c.name);
    const std::size_t reserved = tp::stack_for_depth(c.depth);
    bool parsed = false, compiled = false, formatted = false;
    const std::size_t parse = stack_used([&] { parsed = tp::parse_template(c.text).ok(); });
    auto tree = tp::parse_template(c.text);
    ASSERT_TRUE(tree.ok());
    const auto provider = tp::lang::language_provider_for(tp::lang::Lang::NotGiven);
    const std::size_t compile =
        stack_used([&] { compiled = tp::compiler::compile_template(tree.value(), *provider).ok(); });
    const std::size_t format = stack_used([&] { formatted = format_and_verify(c.text).ok(); });
    std::printf("%-20s parse %7zu KiB  compile %7zu KiB  format %7zu KiB  reserved %7zu KiB\n", c.name, parse >> 10,
                compile >> 10, format >> 10, reserved >> 10);
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(compiled);
    EXPECT_EQ(formatted, c.formats);
    EXPECT_LE(parse, kParseStack);
    EXPECT_LE(compile, reserved);
    EXPECT_LE(format, reserved);
  }
}

}  // namespace
}  // namespace velto::template_formatter
