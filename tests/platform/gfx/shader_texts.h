/*
 * Holds the ps.1.0 texts the translator tests assemble and run: monochrome, sepia and negative
 * colour effects, and two rule shaders that set alpha from the texel alpha and the vertex alpha
 * v0. The strings are kept exactly as given, since the translator test checks their lengths.
 */
#pragma once

// The engine's five pixel shaders, as the engine passes them.

namespace platform::testing {

inline constexpr const char* kMonochrome =
    "ps.1.0\ndef c0, 0.299f, 0.587f, 0.114f, 0.0f\ntex t0\ndp3 r0.rgb, t0, c0\nmov r0.a, t0.a\n";
inline constexpr const char* kSepia =
    "ps.1.0\ndef c0, 0.299f, 0.587f, 0.114f, 0.0f\ndef c1, 0.941f, 0.784f, 0.569f, 0.0f\ntex t0\n"
    "dp3 r1.rgb, t0, c0\nmul r0.rgb, r1, c1\nmov r0.a, t0.a\n";
inline constexpr const char* kNegative =
    "ps.1.0\ndef c0, 1.0f, 1.0f, 1.0f, 0.0f\ntex t0\nmov r1.rgb, t0\nsub r0.rgb, c0, r1\nmov r0.a, t0.a\n";
inline constexpr const char* kRuleThreshold =
    "ps.1.0\ndef c0, 0.0f, 0.0f, 0.0f, 0.5f\ndef c1, 0.0f, 0.0f, 0.0f, 0.0f\ndef c2, 0.0f, 0.0f, 0.0f, 1.0f\n"
    "tex t0\nsub r0.a, c0, v0\nadd r0.a, r0, t0\ncnd r0.a, r0.a, c1, c2\nmov r0.rgb, t0\n";
inline constexpr const char* kRuleSoft = "ps.1.0\ntex t0\nmov r1.a, v0\nadd r0.a,r1,r1\nsub r0.a,r0,t0\nmov r0.rgb, t0\n";

}  // namespace platform::testing
