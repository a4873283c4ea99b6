/*
 * Builds the fixed-size about box in a single pass: icon, name, version line and link stacked in
 * one column, with the texts taken from the build identity handed in. Nothing is refreshed later,
 * so the labels keep what they were given at construction. The link is not opened by the label
 * itself; its activation goes to the desktop, held by reference until the window is gone.
 */
#include "app/shell/widgets/AboutWindow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/widgets/ShellIcons.h"

namespace kel {

QString AboutWindow::versionLine(const BuildIdentity& identity) {
    // The version decides alone: a build of "312" without a version still gives an empty line.
    if (!identity.version) return {};
    QString line = "Version " + QString::fromStdString(*identity.version);
    if (identity.build) line += " (" + QString::fromStdString(*identity.build) + ")";
    return line;
}

AboutWindow::AboutWindow(const BuildIdentity& identity, Desktop& desktop, QWidget* parent)
    : QDialog(parent) {
    setObjectName("about");
    setWindowTitle("About Kelvane");
    setFixedSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);

    auto* icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    // At a device pixel ratio of 2 the 96-unit icon is asked for at 192 pixels, which keeps it
    // sharp.
    icon->setPixmap(shellIcon("kelvane").pixmap(QSize(96, 96), devicePixelRatioF()));
    icon->setAccessibleName("Kelvane");
    layout->addWidget(icon);

    auto* name = new QLabel("Kelvane", this);
    name->setObjectName("aboutName");
    name->setAlignment(Qt::AlignCenter);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    layout->addWidget(name);

    auto* version = new QLabel(versionLine(identity), this);
    version->setObjectName("aboutVersion");
    version->setAlignment(Qt::AlignCenter);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(version);
    layout->addSpacing(8);

    // The credits: small secondary text with one link, reachable by Tab
    // and opened with Enter as well as by a click.
    auto* credits = new QLabel(this);
    credits->setObjectName("aboutCredits");
    credits->setAlignment(Qt::AlignCenter);
    QFont small = credits->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    credits->setFont(small);
    const QString secondary = palette().color(QPalette::PlaceholderText).name();
    // The two-argument arg() fills both places in one pass, so a percent escape in the address
    // can't be taken for a place marker.
    credits->setText(QString("<a href=\"%1\" style=\"color:%2\">Website</a>")
                         .arg(productWebPageURL().toString(), secondary));
    credits->setTextFormat(Qt::RichText);
    // With true here QLabel would open the link itself and linkActivated would not be emitted,
    // bypassing the desktop.
    credits->setOpenExternalLinks(false);
    credits->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    credits->setFocusPolicy(Qt::StrongFocus);
    credits->setAccessibleName("Website");
    credits->setToolTip(productWebPageURL().toString());
    connect(credits, &QLabel::linkActivated, this,
            [&desktop](const QString& link) { desktop.openLink(link.toStdString()); });
    layout->addWidget(credits);
    // The stretch takes the height left over, holding the labels together at the top.
    layout->addStretch(1);
}

}  // namespace kel
