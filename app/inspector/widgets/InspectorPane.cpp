#include "app/inspector/widgets/InspectorPane.h"

#include <QVBoxLayout>

#include "app/inspector/widgets/InspectorView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"

namespace kel {

namespace {

// Owns the seams for as long as the view that uses them: the members are
// made before the view and destroyed after it.
class InspectorPane : public QWidget {
  public:
    InspectorPane(AppModel& app, ListViewModel* list, QWidget* parent)
        : QWidget(parent), prompts_(this) {
        setObjectName("inspectorPane");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new InspectorView(app, list, prompts_, desktop_, InspectorModel::Work::standard(),
                                  this);
        layout->addWidget(view_);
    }
    ~InspectorPane() override { delete view_; }

    InspectorView* view() const { return view_; }

  private:
    DialogPrompts prompts_;
    SystemDesktop desktop_;
    InspectorView* view_ = nullptr;
};

}  // namespace

QWidget* makeInspectorPane(AppModel& app, ListViewModel* list, QWidget* parent) {
    return new InspectorPane(app, list, parent);
}

InspectorView* inspectorViewOf(QWidget* pane) {
    auto* inspector = dynamic_cast<InspectorPane*>(pane);
    return inspector ? inspector->view() : nullptr;
}

}  // namespace kel
