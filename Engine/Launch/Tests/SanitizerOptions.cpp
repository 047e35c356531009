// The GL driver keeps allocations until the process ends; under the leak checker those are not
// ours to fix, so binaries that open a GL context run without it.
#if defined(VANTOREL_SANITIZE)
extern "C" const char* __asan_default_options()
{
	return "detect_leaks=0";
}
#endif
