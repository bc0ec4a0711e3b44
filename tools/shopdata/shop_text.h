#pragma once
// Texts between the shop's files (code page 437) and the tool's users (UTF-8).
#include <optional>
#include <string>

namespace shop::tools {

// UTF-8 text as code-page 437 bytes; nullopt, with the reason, when it is
// not UTF-8 or holds a character the code page lacks.
std::optional<std::string> Cp437Of(const std::string& utf8, std::string& why);
// Code-page 437 bytes as UTF-8: the letters from 128 up as their Unicode
// forms, the rest unchanged.
std::string Utf8Of(const std::string& cp437);
// The whole text as a number ("12", "-3"); nullopt for anything else.
std::optional<int> WholeNumberOf(const std::string& text);

}  // namespace shop::tools
