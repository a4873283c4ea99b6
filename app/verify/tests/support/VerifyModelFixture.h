// One Verify Files model over a real application model, whose library lies
// in the fixture's own temporary folder (the views' and the rows' tests).
#pragma once

#include <memory>
#include <optional>

#include "app/model/tests/support/AppHarness.h"
#include "app/verify/VerifyModel.h"
#include "testing/TempTree.h"

namespace kel::testing {

struct VerifyModelFixture {
    TempTree tree;
    FakeServices services;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<VerifyModel> model;

    // Opens the application and makes the model; whether it opened.
    bool open() {
        app = readyModel(services.make(tree.path("Library.sqlite")));
        if (!app) return false;
        model = std::make_unique<VerifyModel>(*app, std::nullopt);
        return true;
    }
    // The model first: it posts to the application's pool.
    void close() {
        model.reset();
        app.reset();
    }
};

}  // namespace kel::testing
