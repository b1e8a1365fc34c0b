// The benchmarks' main. Each benchmark of ours has a part "ours" in its name; the one
// whose name differs from it only there, by the name of a reference library ("pixman",
// "freetype"), does the same work with that library. After the usual table this prints
// the time of ours against the reference for every such pair. The run fails when a
// benchmark reports an error, when one of ours has no reference, or when there is no
// pair at all, so that a benchmark that rots shows in the brief run of CI.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kOurs = "ours";

std::vector<std::string> PartsOf(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
    parts.push_back(name.substr(start, slash - start));
  }
  parts.push_back(name.substr(start));
  return parts;
}

struct Timed {
  std::vector<std::string> parts;
  double secondsPerIteration;
};

// The part that says "ours", or -1.
int OursAt(const Timed& run) {
  for (size_t i = 0; i < run.parts.size(); ++i) {
    if (run.parts[i] == kOurs) return static_cast<int>(i);
  }
  return -1;
}

bool DiffersOnlyAt(const Timed& a, const Timed& b, int at) {
  if (a.parts.size() != b.parts.size()) return false;
  for (size_t i = 0; i < a.parts.size(); ++i) {
    if ((static_cast<int>(i) == at) == (a.parts[i] == b.parts[i])) return false;
  }
  return true;
}

std::string JoinedWithout(const std::vector<std::string>& parts, int left) {
  std::string name;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (static_cast<int>(i) == left) continue;
    name += (name.empty() ? "" : "/") + parts[i];
  }
  return name;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that logs stay plain.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failures_.push_back(run.benchmark_name() + ": " + run.error_message);
      } else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        timed_.push_back({PartsOf(run.benchmark_name()),
                          run.real_accumulated_time / static_cast<double>(run.iterations)});
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTime of ours against the reference library (below 1: ours is faster):\n");
    int pairs = 0;
    for (const Timed& ours : timed_) {
      const int at = OursAt(ours);
      if (at < 0) continue;
      const Timed* reference = nullptr;
      for (const Timed& other : timed_) {
        if (DiffersOnlyAt(ours, other, at)) reference = &other;
      }
      const std::string name = JoinedWithout(ours.parts, at);
      if (reference == nullptr) {
        failures_.push_back(name + ": no reference to compare with");
        continue;
      }
      std::printf("  %-48s %8.3f  against %s\n", name.c_str(),
                  ours.secondsPerIteration / reference->secondsPerIteration, reference->parts[at].c_str());
      ++pairs;
    }
    if (pairs == 0 && failures_.empty()) failures_.push_back("no benchmark of ours with its reference");
    for (const std::string& failure : failures_) std::fprintf(stderr, "benchmark failed: %s\n", failure.c_str());
  }

  bool Failed() const { return !failures_.empty(); }

 private:
  std::vector<Timed> timed_;
  std::vector<std::string> failures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Failed() ? 1 : 0;
}
