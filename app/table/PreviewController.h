// What the preview window shows while a layout controls it: the layout's
// selected items (asked for through `items`), the access held for their
// folders from one reload to the next or to the end of control, and the
// items' files in selection order (`urls`).
//
// A layout takes control when the preview window opens with its keyboard
// focus (reload at once); while it is visible, the layout's selection
// changes reload; closing the window ends control, which stops the
// access. Ending control twice stops the access once.
//
// Threading: main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/ScopedAccess.h"
#include "usecases/RowTarget.h"

namespace kel {

class PreviewController {
  public:
    using Access = std::function<std::unique_ptr<ScopedAccess>(
        const std::vector<FilePath>& urls, const std::vector<std::optional<FilePath>>& roots)>;

    // The layout's current selection, in display order.
    std::function<RowTargets()> items = [] { return RowTargets{}; };
    // Opens access for the shown files; empty: none is opened.
    Access access;
    // Told after every reload (the window shows the new items).
    std::function<void()> reloaded;

    const std::vector<FilePath>& urls() const { return urls_; }
    const std::vector<RowTarget>& targets() const { return targets_; }
    const ScopedAccess* scope() const { return scope_.get(); }
    bool isControlling() const { return isControlling_; }

    // Takes control and reloads.
    void beginControl();
    void reload();
    void endControl();

    // The item at `index`, none outside the items.
    std::optional<FilePath> item(int index) const;

  private:
    std::vector<RowTarget> targets_;
    std::vector<FilePath> urls_;
    std::unique_ptr<ScopedAccess> scope_;
    bool isControlling_ = false;
};

}  // namespace kel
