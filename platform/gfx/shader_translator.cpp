/*
 * Assembles a small ps.1.0 pixel-shader text into a PixelProgram of constants, an optional texture
 * sample and a list of arithmetic instructions. The program is then either written out as a GLSL
 * 3.30 fragment shader or run on the CPU for one pixel. AssemblePixelShader splits the text into
 * lines and hands each statement to ParseStatement, which fills the program in place; the first
 * bad line rejects the whole text. ToGlsl and EvaluatePixelProgram give each op and mask the same
 * meaning: t0 and v0 are inputs, r0 and r1 start at zero, and r0 clamped to 0..1 is the result.
 */
#include "platform/gfx/shader_translator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace platform {
namespace {

using Op = PixelInstruction::Op;
using Mask = PixelInstruction::Mask;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// The mnemonic, then the comma-separated operands.
std::vector<std::string_view> SplitStatement(std::string_view line) {
  // For example, "add r0, t0, v0" gives {add, r0, t0, v0}, and a statement with no operands gives
  // the mnemonic alone.
  std::vector<std::string_view> parts;
  size_t space = 0;
  while (space < line.size() && !std::isspace(static_cast<unsigned char>(line[space]))) {
    ++space;
  }
  parts.push_back(line.substr(0, space));
  std::string_view rest = Trim(line.substr(space));
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    parts.push_back(Trim(rest.substr(0, comma)));
    if (comma == std::string_view::npos) {
      break;
    }
    rest = rest.substr(comma + 1);
    // A trailing comma adds an empty operand, so such a statement never passes the operand counts
    // checked later.
    if (Trim(rest).empty()) {
      parts.push_back({});
    }
  }
  return parts;
}

std::optional<int> ParseRegister(std::string_view name) {
  // Only a letter followed by one digit is a name: c0..c7, t0, v0, r0 and r1 are accepted, while
  // c8, r2 and c10 are not.
  if (name.size() != 2 || name[1] < '0' || name[1] > '9') {
    return std::nullopt;
  }
  const int index = name[1] - '0';
  switch (name[0]) {
    case 'c':
      if (index < 8) return PixelProgram::kConstant + index;
      break;
    case 't':
      if (index == 0) return PixelProgram::kTexture;
      break;
    case 'v':
      if (index == 0) return PixelProgram::kDiffuse;
      break;
    case 'r':
      if (index < 2) return PixelProgram::kR0 + index;
      break;
  }
  return std::nullopt;
}

std::optional<float> ParseConstant(std::string_view text) {
  // An optional trailing f, as in 0.5f, is dropped first. from_chars must then use up the whole
  // text, so 0.5x or an empty value fails.
  if (!text.empty() && text.back() == 'f') {
    text.remove_suffix(1);
  }
  float value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<PixelInstruction::Source> ParseSource(std::string_view text) {
  bool alpha = false;
  // The size > 2 test keeps a bare ".a" from becoming an empty register name. A source such as
  // r0.a reads r0's alpha into all four channels.
  if (text.size() > 2 && text.substr(text.size() - 2) == ".a") {
    alpha = true;
    text.remove_suffix(2);
  }
  const std::optional<int> reg = ParseRegister(text);
  if (!reg) {
    return std::nullopt;
  }
  return PixelInstruction::Source{*reg, alpha};
}

bool ParseDefinition(const std::vector<std::string_view>& parts, PixelProgram& program) {
  // A definition has the form def cN, x, y, z, w. Only constant registers, those below t0, can be
  // defined, and a later def of the same register overwrites it.
  if (parts.size() != 6) {
    return false;
  }
  const std::optional<int> reg = ParseRegister(parts[1]);
  if (!reg || *reg >= PixelProgram::kTexture) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    const std::optional<float> value = ParseConstant(parts[2 + i]);
    if (!value) {
      return false;
    }
    program.constants[*reg][i] = *value;
  }
  return true;
}

std::optional<Op> ParseArithmetic(std::string_view mnemonic, size_t& sourceCount) {
  static constexpr struct {
    std::string_view name;
    Op op;
    size_t sources;
  } kOps[] = {{"mov", Op::Mov, 1}, {"add", Op::Add, 2}, {"sub", Op::Sub, 2},
              {"mul", Op::Mul, 2}, {"dp3", Op::Dp3, 2}, {"cnd", Op::Cnd, 3}};
  for (const auto& entry : kOps) {
    if (entry.name == mnemonic) {
      sourceCount = entry.sources;
      return entry.op;
    }
  }
  return std::nullopt;
}

bool ParseInstruction(const std::vector<std::string_view>& parts, PixelProgram& program) {
  size_t sourceCount = 0;
  const std::optional<Op> op = ParseArithmetic(parts[0], sourceCount);
  // The operand count must match the op exactly: mov takes a destination and one source, and cnd
  // takes a destination and three.
  if (!op || parts.size() != 2 + sourceCount) {
    return false;
  }
  std::string_view destination = parts[1];
  Mask mask = Mask::Rgba;
  // The only masks are .rgb and .a; any other suffix, such as .rgba or .x, rejects the statement,
  // and no suffix writes all four channels.
  if (const size_t dot = destination.find('.'); dot != std::string_view::npos) {
    const std::string_view suffix = destination.substr(dot);
    if (suffix == ".rgb") {
      mask = Mask::Rgb;
    } else if (suffix == ".a") {
      mask = Mask::Alpha;
    } else {
      return false;
    }
    destination = destination.substr(0, dot);
  }
  const std::optional<int> reg = ParseRegister(destination);
  // Only r0 and r1 can be written; constants, t0 and v0 are read-only.
  if (!reg || *reg < PixelProgram::kR0) {
    return false;
  }
  PixelInstruction instruction{*op, *reg, mask, {}};
  for (size_t i = 0; i < sourceCount; ++i) {
    const std::optional<PixelInstruction::Source> source = ParseSource(parts[2 + i]);
    if (!source) {
      return false;
    }
    instruction.sources.push_back(*source);
  }
  // The condition of cnd is always r0.a.
  if (*op == Op::Cnd && (instruction.sources[0].reg != PixelProgram::kR0 || !instruction.sources[0].alphaReplicate)) {
    return false;
  }
  program.instructions.push_back(instruction);
  return true;
}

bool ParseStatement(std::string_view line, PixelProgram& program) {
  const std::vector<std::string_view> parts = SplitStatement(line);
  if (parts[0] == "def") {
    // Definitions must come before any arithmetic, though they may follow tex.
    return program.instructions.empty() && ParseDefinition(parts, program);
  }
  if (parts[0] == "tex") {
    // tex t0 is allowed only once and only before any arithmetic. A bad operand fails here too,
    // because nullopt also differs from kTexture.
    if (program.samplesTexture || !program.instructions.empty() || parts.size() != 2 ||
        ParseRegister(parts[1]) != PixelProgram::kTexture) {
      return false;
    }
    program.samplesTexture = true;
    return true;
  }
  return ParseInstruction(parts, program);
}

std::string GlslRegister(int reg) {
  if (reg < PixelProgram::kTexture) {
    return "c" + std::to_string(reg - PixelProgram::kConstant);
  }
  // ParseRegister yields nothing past r1, so every index past kR0 is r1.
  switch (reg) {
    case PixelProgram::kTexture:
      return "t0";
    case PixelProgram::kDiffuse:
      return "v0";
    case PixelProgram::kR0:
      return "r0";
    default:
      return "r1";
  }
}

std::string GlslSource(const PixelInstruction::Source& source) {
  const std::string name = GlslRegister(source.reg);
  return source.alphaReplicate ? "vec4(" + name + ".a)" : name;
}

std::string GlslExpression(const PixelInstruction& instruction) {
  std::vector<std::string> s;
  for (const auto& source : instruction.sources) {
    s.push_back(GlslSource(source));
  }
  switch (instruction.op) {
    case Op::Mov:
      return s[0];
    case Op::Add:
      return "(" + s[0] + " + " + s[1] + ")";
    case Op::Sub:
      return "(" + s[0] + " - " + s[1] + ")";
    case Op::Mul:
      return "(" + s[0] + " * " + s[1] + ")";
    case Op::Dp3:
      // dp3 puts the dot product in all four channels, as Apply does, so a .a mask still receives
      // it.
      return "vec4(dot(" + s[0] + ".rgb, " + s[1] + ".rgb))";
    case Op::Cnd:
      // By the parse rule, s[0] is vec4(r0.a), so its .a is r0's alpha.
      return "(" + s[0] + ".a > 0.5 ? " + s[1] + " : " + s[2] + ")";
  }
  return s[0];
}

std::string GlslFloat(float value) {
  char text[32];
  // %.9g keeps enough digits for the float to read back exactly. A whole number such as 1 gets
  // ".0" added below, so GLSL types it as a float, not an int.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string result = text;
  if (result.find_first_of(".e") == std::string::npos) {
    result += ".0";
  }
  return result;
}

Colour Apply(const PixelInstruction& instruction, const std::array<Colour, PixelProgram::kRegisterCount>& registers) {
  std::vector<Colour> s;
  for (const auto& source : instruction.sources) {
    const Colour& value = registers[source.reg];
    // This is the CPU counterpart of GlslExpression: the same ops are applied channel by channel,
    // and alpha replication copies the source's alpha into all four channels.
    s.push_back(source.alphaReplicate ? Colour{value[3], value[3], value[3], value[3]} : value);
  }
  Colour result{};
  for (int i = 0; i < 4; ++i) {
    switch (instruction.op) {
      case Op::Mov:
        result[i] = s[0][i];
        break;
      case Op::Add:
        result[i] = s[0][i] + s[1][i];
        break;
      case Op::Sub:
        result[i] = s[0][i] - s[1][i];
        break;
      case Op::Mul:
        result[i] = s[0][i] * s[1][i];
        break;
      case Op::Dp3:
        result[i] = s[0][0] * s[1][0] + s[0][1] * s[1][1] + s[0][2] * s[1][2];
        break;
      case Op::Cnd:
        result[i] = s[0][3] > 0.5f ? s[1][i] : s[2][i];
        break;
    }
  }
  return result;
}

}  // namespace

std::optional<PixelProgram> AssemblePixelShader(std::string_view source) {
  PixelProgram program;
  bool versionSeen = false;
  while (!source.empty()) {
    const size_t end = source.find('\n');
    const std::string_view line = Trim(source.substr(0, end));
    // Lines end at '\n'. A '\r' before the newline is removed by Trim, and the last line needs no
    // newline.
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    if (line.empty()) {
      continue;
    }
    // The first non-blank line must be exactly ps.1.0. Text that is empty or all blank gives
    // nullopt after the loop.
    if (!versionSeen) {
      if (line != "ps.1.0") {
        return std::nullopt;
      }
      versionSeen = true;
    } else if (!ParseStatement(line, program)) {
      return std::nullopt;
    }
  }
  if (!versionSeen) {
    return std::nullopt;
  }
  return program;
}

const PixelProgram& DefaultPixelProgram() {
  // The program is built once, on first use. The assembler accepts this text (tex, a mov and a
  // mul), so the dereference holds; the result is texture colour, with alpha equal to texture
  // alpha times vertex alpha.
  static const PixelProgram program = *AssemblePixelShader("ps.1.0\ntex t0\nmov r0.rgb, t0\nmul r0.a, t0, v0\n");
  return program;
}

std::string ToGlsl(const PixelProgram& program) {
  std::string text =
      "#version 330 core\n"
      "uniform sampler2DArray tile;\n"
      "in vec2 uv;\n"
      "flat in float layer;\n"
      "flat in vec4 diffuse;\n"
      "out vec4 colour;\n"
      "void main() {\n";
  // All eight constants are written as GLSL constants, whether or not any instruction reads them.
  for (int i = 0; i < 8; ++i) {
    const Colour& c = program.constants[i];
    text += "  const vec4 c" + std::to_string(i) + " = vec4(" + GlslFloat(c[0]) + ", " + GlslFloat(c[1]) + ", " +
            GlslFloat(c[2]) + ", " + GlslFloat(c[3]) + ");\n";
  }
  // Without tex, t0 reads as zero, matching EvaluatePixelProgram; uv picks the texel and layer
  // picks the slice of the array texture.
  text += program.samplesTexture ? "  vec4 t0 = texture(tile, vec3(uv, layer));\n" : "  vec4 t0 = vec4(0.0);\n";
  text += "  vec4 v0 = diffuse;\n  vec4 r0 = vec4(0.0);\n  vec4 r1 = vec4(0.0);\n";
  for (const PixelInstruction& instruction : program.instructions) {
    const std::string destination = GlslRegister(instruction.destination);
    const std::string expression = GlslExpression(instruction);
    switch (instruction.mask) {
      case Mask::Rgba:
        text += "  " + destination + " = " + expression + ";\n";
        break;
      case Mask::Rgb:
        // A masked write takes the same channels from the expression, so a vec4 result fits any
        // mask.
        text += "  " + destination + ".rgb = " + expression + ".rgb;\n";
        break;
      case Mask::Alpha:
        text += "  " + destination + ".a = " + expression + ".a;\n";
        break;
    }
  }
  text += "  colour = clamp(r0, 0.0, 1.0);\n}\n";
  return text;
}

Colour EvaluatePixelProgram(const PixelProgram& program, const Colour& t0, const Colour& v0) {
  std::array<Colour, PixelProgram::kRegisterCount> registers{};
  // The constants fill the first slots of the value-initialised register file, so r0 and r1 start
  // at zero as they do in the GLSL.
  std::copy(program.constants.begin(), program.constants.end(), registers.begin());
  registers[PixelProgram::kTexture] = program.samplesTexture ? t0 : Colour{};
  registers[PixelProgram::kDiffuse] = v0;
  for (const PixelInstruction& instruction : program.instructions) {
    const Colour value = Apply(instruction, registers);
    Colour& destination = registers[instruction.destination];
    // The mask sets the channel range: Alpha writes channel 3 only, Rgb writes 0..2 and Rgba
    // writes 0..3.
    const int first = instruction.mask == Mask::Alpha ? 3 : 0;
    const int last = instruction.mask == Mask::Rgb ? 3 : 4;
    for (int i = first; i < last; ++i) {
      destination[i] = value[i];
    }
  }
  // For example, with the default program, t0 = (1, 0.5, 0, 0.8) and v0 alpha 0.5 give r0 = (1,
  // 0.5, 0, 0.4).
  Colour output = registers[PixelProgram::kR0];
  for (float& channel : output) {
    channel = std::clamp(channel, 0.0f, 1.0f);
  }
  return output;
}

}  // namespace platform
