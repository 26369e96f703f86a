// The main of the test programs that drive a GL context. In a sanitizer build
// the leak check runs here, once the tests have ended and while every thread
// of the GL driver is still parked, rather than at process exit, where the
// driver's threads wind down with the terminated context while the checker
// stops and scans every thread. Checked here, the check at exit is skipped;
// a leak still fails the program.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    return rc;
}
