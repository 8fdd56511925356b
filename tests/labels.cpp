// SPDX-License-Identifier: MIT
// The tests' main, which can also list every test with the labels that it
// declares (DEPTH_DEMO_LIST_LABELS=FILE): tests/discover.cmake registers
// the tests with CTest from that list. A test declares its labels first
// thing (runOn, from its fixture's SetUp); when listing, that is all it does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// The file the listing goes to, if the tests are only listed.
const char* listingFile()
{
    const char* file = std::getenv("DEPTH_DEMO_LIST_LABELS");
    return file != nullptr && *file != '\0' ? file : nullptr;
}

std::map<std::string, std::vector<std::string>>& declared()
{
    static std::map<std::string, std::vector<std::string>> labels;
    return labels;
}

std::string currentTest()
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

// Fails the listing for a test that ran without declaring its labels: it
// would run for real at every build.
class Undeclared : public testing::EmptyTestEventListener {
public:
    // cppcheck-suppress unusedFunction
    void OnTestEnd(const testing::TestInfo& test) override
    {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        if (!declared().contains(name)) {
            std::cerr << name << " declares no labels: its fixture's SetUp must call runOn first\n";
            failed = true;
        }
    }
    bool failed = false;
};

} // namespace

void declareLabels(const std::vector<std::string>& labels)
{
    if (listingFile() == nullptr) {
        return;
    }
    declared()[currentTest()] = labels;
    GTEST_SKIP();
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char* listing = listingFile();
    if (listing == nullptr) {
        return RUN_ALL_TESTS();
    }
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    auto* undeclared = new Undeclared; // the listeners own it
    listeners.Append(undeclared);
    // Nothing but skips, unless a fixture's SetUp fails before it declares.
    const int ran = RUN_ALL_TESTS();
    std::ofstream out(listing);
    for (const auto& [name, labels] : declared()) {
        out << name;
        for (const auto& label : labels) {
            out << ' ' << label;
        }
        out << '\n';
    }
    return ran != 0 || undeclared->failed || !out ? 1 : 0;
}
