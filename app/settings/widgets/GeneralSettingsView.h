// The General tab: the size unit and the kept filters of the list, how
// many recent scans survive a quit and how many scans a new tracked folder
// keeps, each written to its preference as it is picked; the library's
// size on disk, measured on the model's pool each time the tab is shown,
// and "Manage…", which switches the window to the Storage tab.
//
// Threading: main thread. The model outlives the view.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace kel {

class AppModel;

class GeneralSettingsView : public QWidget {
    Q_OBJECT

  public:
    // `showStoredTab` makes the window show the tab "SettingsTab" names.
    GeneralSettingsView(AppModel& app, std::function<void()> showStoredTab,
                        QWidget* parent = nullptr);

    QComboBox& sizeUnit() { return *sizeUnit_; }
    QComboBox& recentScans() { return *recentScans_; }
    QComboBox& folderRetention() { return *folderRetention_; }
    QCheckBox& keepFilters() { return *keepFilters_; }
    QLabel& libraryBytes() { return *libraryBytes_; }
    QLabel& footer() { return *footer_; }
    QPushButton& manage() { return *manage_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void readStored();
    void updateFooter();
    void measure();

    AppModel& app_;
    std::function<void()> showStoredTab_;
    QComboBox* sizeUnit_;
    QCheckBox* keepFilters_;
    QComboBox* recentScans_;
    QComboBox* folderRetention_;
    QLabel* libraryBytes_;
    QPushButton* manage_;
    QLabel* footer_;
};

}  // namespace kel
