// What the tests of the page alone share: a fixture over the browsers' rows,
// which opens the page in the row's browser.
#pragma once

#include "demo_test.h"
#include "webdemo.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <tuple>

// The platform's row of the browser.
const Platform& pagePlatform(const harness::BrowserEngine& browser);

class OnPage : public testing::TestWithParam<harness::BrowserEngine> {
protected:
    void SetUp() override { runOn(pagePlatform(GetParam())); }
    static std::unique_ptr<harness::WebDemo> openPage();
};

void PrintTo(const harness::BrowserEngine& browser, std::ostream* out);

// A test over the browsers' rows with cases of its own (a tuple of the
// engine and the case); the page opened in the row's browser.
template <typename Case>
class InEachBrowserWith : public testing::TestWithParam<std::tuple<harness::BrowserEngine, Case>> {
protected:
    void SetUp() override { runOn(pagePlatform(browser())); }
    const harness::BrowserEngine& browser() const { return std::get<0>(this->GetParam()); }
    const Case& testCase() const { return std::get<1>(this->GetParam()); }
    std::unique_ptr<harness::WebDemo> openPage(const harness::BrowserOptions& options = {}) const
    {
        return std::make_unique<harness::WebDemo>(browser(), WEB_PAGE_DIR, options);
    }
};

// The value of the JavaScript expression (or of the promise it makes), as JSON.
nlohmann::json evaluateJson(harness::WebDemo& page, const std::string& expression);
