#pragma once
// The test entry's hook for helper processes: a test executable that its own tests start again (the crash reporter
// re-executes the crashed program) sets this before main; a status of 0 or more ends the run with it before any
// test, -1 runs the tests as usual.
namespace ox_test {

extern int (*alternate_entry)(int argc, char** argv);

} // namespace ox_test
