#include "platform/core/codepage.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One conversion direction. iconv handles carry state, so each thread has its own.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "iconv cannot convert from %s to %s\n", from, to);
      std::abort();
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts until the input ends or a byte cannot be converted; false in the second
  // case, with in pointing at that byte. out must have room for the whole result.
  bool Convert(std::string_view& in, char*& out, size_t& outLeft) {
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    const size_t result = iconv(cd_, &inPtr, &inLeft, &out, &outLeft);
    in = std::string_view(inPtr, inLeft);
    if (result != static_cast<size_t>(-1)) return true;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return false;
  }

 private:
  iconv_t cd_;
};

Converter& ToUtf8() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& FromUtf8() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

}  // namespace

std::string ShiftJisToUtf8(std::string_view sjis) {
  // No byte of the input grows beyond three bytes of UTF-8.
  std::string result(sjis.size() * 3, '\0');
  char* out = result.data();
  size_t outLeft = result.size();
  while (!ToUtf8().Convert(sjis, out, outLeft)) {
    out += kReplacement.copy(out, kReplacement.size());
    outLeft -= kReplacement.size();
    sjis.remove_prefix(1);
  }
  result.resize(result.size() - outLeft);
  return result;
}

std::optional<std::string> Utf8ToShiftJis(std::string_view utf8) {
  // No character of CP932 takes more bytes than its UTF-8 form.
  std::string result(utf8.size(), '\0');
  char* out = result.data();
  size_t outLeft = result.size();
  if (!FromUtf8().Convert(utf8, out, outLeft)) return std::nullopt;
  result.resize(result.size() - outLeft);
  return result;
}

}  // namespace platform
