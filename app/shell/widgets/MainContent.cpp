#include "app/shell/widgets/MainContent.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/model/AppModel.h"

namespace kel {

QWidget* makeMainContent(AppModel& model) {
    auto* page = new QWidget;
    page->setObjectName("content");
    auto* layout = new QVBoxLayout(page);
    auto* error = new QLabel(page);
    error->setObjectName("presentedError");
    error->setAlignment(Qt::AlignCenter);
    error->setWordWrap(true);
    layout->addWidget(error);
    auto show = [&model, error] {
        const auto& presented = model.presentedError();
        error->setText(presented
                           ? QString::fromStdString(presented->message + "\n\n" + presented->detail)
                           : QString());
    };
    show();
    QObject::connect(&model, &AppModel::presentedErrorChanged, error, show);
    return page;
}

}  // namespace kel
