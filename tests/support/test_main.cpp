// Entry point of every test executable (the programs are built with -municode, so wmain).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/text_encoding.h"

#ifdef VONU_TEST_RUNS_NATIVE_HOST
#include <cwchar>

#include "browser/native_host.h"
#endif

int wmain(int argc, wchar_t** argv) {
#ifdef VONU_TEST_RUNS_NATIVE_HOST
    // Started with an extension's origin, as a browser starts Vonu.exe: this program is then
    // the native messaging host, with the program's own code. A main window this test
    // program makes is then one of "the same program" to that host.
    for (int i = 1; i < argc; ++i)
        if (std::wcsstr(argv[i], L"chrome-extension://")) {
            vonu::RunNativeHost();
            return 0;
        }
#endif
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(vonu::WideToUtf8(argv[i]));
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    int count = argc;
    testing::InitGoogleTest(&count, pointers.data());
    return RUN_ALL_TESTS();
}
