/*
 * Stacks a title label over a content widget and takes the title as its own accessible name, so
 * the block is announced by it.
 */
#include "app/inspector/widgets/InspectorSection.h"

#include <QVBoxLayout>

#include "app/inspector/widgets/InspectorStyle.h"

namespace kel {

InspectorSection::InspectorSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    setObjectName("section");
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    title_ = inspectorLabel(title, InspectorFont::subheadline, true, this);
    title_->setObjectName("sectionTitle");
    // Read as the heading of what follows.
    title_->setAccessibleDescription("Heading");
    column->addWidget(title_);
    // The section owns the content from here on and deletes it with itself; the content must not
    // be null.
    content_->setParent(this);
    column->addWidget(content_);
}

}  // namespace kel
