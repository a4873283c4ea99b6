#include "app/shell/widgets/MainContent.h"

#include <QVBoxLayout>

#include <memory>

#include "app/model/AppModel.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"

namespace kel {

namespace {

// Owns the seams for as long as the content view that uses them: the
// members are made before the view and destroyed after it.
class MainContent : public QWidget {
  public:
    MainContent(AppModel& model, WindowViews views) : prompts_(this) {
        setObjectName("content");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new ContentView(model, prompts_, desktop_, std::move(views), this);
        layout->addWidget(view_);
    }
    ~MainContent() override { delete view_; }

    ContentView* view() const { return view_; }
    DialogPrompts* prompts() { return &prompts_; }

  private:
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
