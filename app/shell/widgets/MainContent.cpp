#include "app/shell/widgets/MainContent.h"

#include <QVBoxLayout>

#include <memory>

#include "app/export/ExportController.h"
#include "app/export/widgets/ExportViews.h"
#include "app/model/AppModel.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"

namespace kel {

namespace {

// Owns the seams for as long as the content view that uses them: the
// members are made before the view and destroyed after it.
class MainContent : public QWidget {
  public:
    MainContent(AppModel& model, WindowViews views) : model_(model), prompts_(this) {
        setObjectName("content");
        // The export controller asks for destinations and fills the
        // clipboard through this window's seams.
        model.exports().setPrompts(&prompts_);
        model.exports().setDesktop(&desktop_);
        // The layouts' row actions ask and act through them too.
        RowActionHooks::shared().prompts = &prompts_;
        RowActionHooks::shared().desktop = &desktop_;
        if (!views.exportMenu && !views.exportProgress) addExportViews(views);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new ContentView(model, prompts_, desktop_, std::move(views), this);
        layout->addWidget(view_);
    }
    ~MainContent() override {
        delete view_;
        if (RowActionHooks::shared().prompts == &prompts_)
            RowActionHooks::shared().prompts = nullptr;
        if (RowActionHooks::shared().desktop == &desktop_)
            RowActionHooks::shared().desktop = nullptr;
        model_.exports().setPrompts(nullptr);
        model_.exports().setDesktop(nullptr);
    }

    ContentView* view() const { return view_; }
    DialogPrompts* prompts() { return &prompts_; }

  private:
    AppModel& model_;
    DialogPrompts prompts_;
    SystemDesktop desktop_;
    ContentView* view_ = nullptr;
};

}  // namespace

QWidget* makeMainContent(AppModel& model, WindowViews views) {
    return new MainContent(model, std::move(views));
}

ContentView* contentViewOf(QWidget* content) {
    auto* main = dynamic_cast<MainContent*>(content);
    return main ? main->view() : nullptr;
}

DialogPrompts* promptsOf(QWidget* content) {
    auto* main = dynamic_cast<MainContent*>(content);
    return main ? main->prompts() : nullptr;
}

}  // namespace kel
