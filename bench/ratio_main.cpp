// The benchmarks' main. Each benchmark of ours has a part "ours" in its name; the one
// whose name differs from it only there, by the name of a reference ("pixman",
// "freetype"), does the same work with that reference. After the usual table this prints
// the time of ours against the reference for every such pair. The run fails when a
// benchmark reports an error, when one of ours has no reference, or when there is no
// pair at all, so that a benchmark that rots shows in the brief run of CI.
//
// The machine may be busy with other work, so unless told otherwise every benchmark is
// run in several repetitions, and the repetitions of all benchmarks are interleaved in a
// random order: ours and its reference take turns and meet the same load. The ratio is
// that of the fastest repetition of each side, the one that other work disturbed least
// (other work only ever adds time); the ratio of the medians is printed beside it. A
// benchmark timed by the library itself is timed in the CPU time of the thread that runs
// it; one that works on other threads or waits for the disk says so with UseRealTime
// (wall time) or gives its own time with UseManualTime.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kOurs = "ours";
constexpr const char* kDefaultRepetitions = "--benchmark_repetitions=5";
constexpr const char* kInterleaved = "--benchmark_enable_random_interleaving=true";

std::vector<std::string> PartsOf(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
    parts.push_back(name.substr(start, slash - start));
  }
  parts.push_back(name.substr(start));
  return parts;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Timed {
  std::vector<std::string> parts;
  std::string timeType;  // as in the name: empty, "real_time" or "manual_time"
  std::vector<double> secondsPerIteration;  // one per repetition
  // Where only the aggregates are shown, the median stands for every repetition.
  double reportedMedian = 0;
  int64_t repetitions = 1;

  double MedianSeconds() const { return secondsPerIteration.empty() ? reportedMedian : Median(secondsPerIteration); }
  double FastestSeconds() const {
    if (secondsPerIteration.empty()) return reportedMedian;
    return *std::min_element(secondsPerIteration.begin(), secondsPerIteration.end());
  }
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

using Run = benchmark::BenchmarkReporter::Run;

// Wall time (or the benchmark's own) where the benchmark asked for it, else the CPU time
// of the benchmark's thread.
bool TimedOnTheWall(const Run& run) { return !run.run_name.time_type.empty(); }

const char* TimeKind(const std::string& timeType) {
  if (timeType.empty()) return "thread CPU";
  return timeType == "manual_time" ? "its own" : "wall";
}

double SecondsPerIteration(const Run& run) {
  const double seconds = TimedOnTheWall(run) ? run.real_accumulated_time : run.cpu_accumulated_time;
  return seconds / static_cast<double>(run.iterations);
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
        continue;
      }
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.iterations <= 0 || (run.run_type != Run::RT_Iteration && !median)) continue;
      Timed& timed = timed_[run.run_name.str()];
      timed.parts = PartsOf(run.run_name.str());
      timed.timeType = run.run_name.time_type;
      timed.repetitions = run.repetitions;
      if (median) {
        timed.reportedMedian = SecondsPerIteration(run);
      } else {
        timed.secondsPerIteration.push_back(SecondsPerIteration(run));
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTime of ours against the reference (below 1: ours is faster), fastest repetitions:\n");
    int pairs = 0;
    for (const auto& [fullName, ours] : timed_) {
      const int at = OursAt(ours);
      if (at < 0) continue;
      const Timed* reference = nullptr;
      for (const auto& [otherName, other] : timed_) {
        if (DiffersOnlyAt(ours, other, at)) reference = &other;
      }
      const std::string name = JoinedWithout(ours.parts, at);
      if (reference == nullptr) {
        failures_.push_back(name + ": no reference to compare with");
        continue;
      }
      std::printf("  %-48s %8.3f  against %s (%s time, %lld and %lld repetitions; medians %.3f)\n", name.c_str(),
                  ours.FastestSeconds() / reference->FastestSeconds(),
                  reference->parts[static_cast<size_t>(at)].c_str(), TimeKind(ours.timeType),
                  static_cast<long long>(ours.repetitions), static_cast<long long>(reference->repetitions),
                  ours.MedianSeconds() / reference->MedianSeconds());
      ++pairs;
    }
    if (pairs == 0 && failures_.empty()) failures_.push_back("no benchmark of ours with its reference");
    for (const std::string& failure : failures_) std::fprintf(stderr, "benchmark failed: %s\n", failure.c_str());
  }

  bool Failed() const { return !failures_.empty(); }

 private:
  std::map<std::string, Timed> timed_;
  std::vector<std::string> failures_;
};

bool Given(const std::vector<char*>& arguments, std::string_view flag) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [&](const char* argument) { return std::string_view(argument).starts_with(flag); });
}

// The command line with the repetitions and the interleaving added unless it sets them.
std::vector<char*> WithDefaults(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  if (!Given(arguments, "--benchmark_repetitions")) arguments.push_back(const_cast<char*>(kDefaultRepetitions));
  if (!Given(arguments, "--benchmark_enable_random_interleaving")) {
    arguments.push_back(const_cast<char*>(kInterleaved));
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> arguments = WithDefaults(argc, argv);
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 2;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Failed() ? 1 : 0;
}
