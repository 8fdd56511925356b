// SPDX-License-Identifier: MIT
// What the tests of the page alone share: a fixture over the browsers' rows,
// which opens the page in the row's browser.
#pragma once

#include "demo_test.h"
#include "webdemo.h"

#include <memory>

// The platform's row of the browser.
const Platform& pagePlatform(const harness::BrowserEngine& browser);

class OnPage : public testing::TestWithParam<harness::BrowserEngine> {
protected:
    void SetUp() override { runOn(pagePlatform(GetParam())); }
    static std::unique_ptr<harness::WebDemo> openPage();
};

// In the row's own namespace, where GoogleTest looks for it.
namespace harness {
void PrintTo(const BrowserEngine& browser, std::ostream* out);
} // namespace harness
