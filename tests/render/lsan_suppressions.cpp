// Fontconfig keeps its font caches until the process ends; the leak checker
// of the sanitizer build is told they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
