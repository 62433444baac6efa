// The program server harness of the shell tests, linked into this program as well.
#include "tests/app/shell/shell_test_support.cpp"
