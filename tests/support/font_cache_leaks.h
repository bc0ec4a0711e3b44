#pragma once
// Fontconfig keeps its font caches until the process ends; the leak checker
// of the sanitizer build is told they are not leaks of ours. Emitted in every
// test binary that includes it (once per binary, however many include it).
extern "C" __attribute__((used)) inline const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
